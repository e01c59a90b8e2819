#!/usr/bin/env bash
# The Windows tessaly-cli over https under Wine: the Linux sandbox serves TLS
# (the Windows sandbox has none), with its own test certificate authority,
# which the home's hosts.ini names. The Windows program collects an https
# shop and copies it, taking the credential sets and items from the https
# maker and gateway; then a home whose authority file holds another
# sandbox's authority must be refused with the certificate reason, before
# any package is written.
#
# Usage: windows-https-check.sh LINUX_BUILD WINDOWS_CLI
# Wine's environment (WINEPREFIX, WINEDEBUG) is taken as it is.
set -euo pipefail
# shellcheck source=windows-common.sh
. "$(dirname "$0")/windows-common.sh"

linux_build=$1 windows_cli=$2
sandbox=$linux_build/sandbox/tessaly-sandbox
for program in "$sandbox" "$windows_cli"; do
  [ -x "$program" ] || { echo "windows-https-check: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
sandbox_pids=()
cleanup() {
  local pid
  for pid in "${sandbox_pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "windows-https-check: $*" >&2
  exit 1
}

# Starts a TLS sandbox writing its home into folder $1, in this shell so
# that cleanup knows it.
start_sandbox() {
  local home=$1
  "$sandbox" --tls --port 0 --home "$home" >"$home.out" 2>&1 &
  sandbox_pids+=($!)
}
# The port of the sandbox started for folder $1, once it listens; empty when
# it does not within ten seconds.
sandbox_port() {
  local home=$1
  for _ in $(seq 100); do
    grep -q '^listening on' "$home.out" && break
    sleep 0.1
  done
  sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\) (http and https)$/\1/p' "$home.out"
}
start_sandbox "$work/home"
start_sandbox "$work/other"
port=$(sandbox_port "$work/home")
[ -n "$port" ] || fail "the TLS sandbox did not start: $(cat "$work/home.out")"
[ -n "$(sandbox_port "$work/other")" ] || fail "the second TLS sandbox did not start"

# Runs the Windows tessaly-cli; its output goes to $work/$1.out, its exit
# code to $status.
status=0
windows_cli() {
  local name=$1
  shift
  status=0
  "$wine" "$windows_cli" "$@" >"$work/$name.out" 2>&1 || status=$?
}
expect_status() {
  [ "$status" = "$2" ] || fail "$1: exit $status, not $2:"$'\n'"$(cat "$work/$1.out")"
}

windows_cli collect collect --shop "https://shop5.localhost:$port/index.htm" \
  -o "$(windows_path "$work/list.txt")" --home "$(windows_path "$work/home")" --quiet
expect_status collect 0
items=$(grep -c '||' "$work/list.txt" || true)
[ "$items" -gt 0 ] || fail "collect wrote no rows"

# The shop's first items, which the sandbox serves whole (later ones have
# planted picture faults).
head -n 3 "$work/list.txt" >"$work/first.txt"
windows_cli copy copy "$(windows_path "$work/first.txt")" -o "$(windows_path "$work/pkg.csv")" \
  --home "$(windows_path "$work/home")" --quiet
expect_status copy 0
while IFS= read -r id; do
  grep -q "$id" "$work/pkg.csv" || fail "copy left item $id out of the package"
done < <(sed 's/\r$//' "$work/first.txt" | awk -F '\\|\\|' '{print $2}')
echo "https under Wine: collected $items items of an https shop and copied 3 of them," \
  "taking the credential sets and items over https"

# The same home trusting another sandbox's authority.
cp -r "$work/home" "$work/wrong"
cp "$work/other/options/sandbox-ca.pem" "$work/wrong/options/sandbox-ca.pem"
refused="the server's certificate is not trusted"
windows_cli wrong-collect collect --shop "https://shop5.localhost:$port/index.htm" \
  -o "$(windows_path "$work/wrong-list.txt")" --home "$(windows_path "$work/wrong")" --quiet
expect_status wrong-collect 2
grep -qF "$refused" "$work/wrong-collect.out" ||
  fail "collect with another authority gave no certificate reason:"$'\n'"$(cat "$work/wrong-collect.out")"
windows_cli wrong-copy copy "$(windows_path "$work/first.txt")" \
  -o "$(windows_path "$work/wrong.csv")" --home "$(windows_path "$work/wrong")" --quiet
expect_status wrong-copy 1
grep -qF "$refused" "$work/wrong-copy.out" ||
  fail "copy with another authority gave no certificate reason:"$'\n'"$(cat "$work/wrong-copy.out")"
[ ! -e "$work/wrong.csv" ] || fail "copy with another authority wrote a package"
echo "https under Wine: another authority is refused: $(grep -F "$refused" "$work/wrong-copy.out" | head -n 1)"
