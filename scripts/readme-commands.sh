#!/usr/bin/env bash
# Runs the shell commands the README gives its readers, as written, in a
# clean copy of the work tree (its tracked and unignored files: no build
# folders, no earlier output), so a command that stops working fails here
# first. The commands are the ```sh blocks that directly follow a line
# "<!-- readme-commands -->". A block after "<!-- readme-commands: background -->"
# starts a server: it runs in the background until the end, and the next
# block waits for its line "listening on". All blocks run in order in one
# shell with `set -euo pipefail`, as one reader in one terminal would type
# them; the first command that fails fails the script, naming its block.
# The README's sandbox port 8123 becomes a free port, so runs side by side
# on one machine do not meet. No display is passed on: ./run.sh takes its
# demo path.
#
#   scripts/readme-commands.sh [README]     KEEP=1 keeps the copy and says where
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
readme=$(realpath "${1:-$root/README.md}")
work=$(mktemp -d "${TMPDIR:-/tmp}/tessaly-readme.XXXXXX")
cleanup() {
  if [ "${KEEP:-0}" = 1 ]; then echo "readme-commands: the copy stays in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# The blocks, each as "#block N fg|bg" followed by its lines.
extract() {
  awk '
    /^<!-- readme-commands(: background)? -->$/ { mode = /background/ ? "bg" : "fg"; line = NR; next }
    mode != "" && /^```sh$/ { inside = 1; n++; print "#block " n " " mode; next }
    inside && /^```$/ { inside = 0; mode = ""; next }
    inside { print; next }
    mode != "" && NF { printf "line %d: a readme-commands marker without a sh block after it\n", line > "/dev/stderr"; exit 1 }
    END { if (inside) { print "a sh block without its end" > "/dev/stderr"; exit 1 } }
  ' "$1"
}
blocks=$(extract "$readme")
[ -n "$blocks" ] || { echo "readme-commands: no marked blocks in $readme" >&2; exit 1; }

mkdir "$work/tree"
git -C "$root" ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' file; do [ -e "$root/$file" ] && printf '%s\0' "$file"; done |
  tar -C "$root" --null -T - -cf - | tar -C "$work/tree" -xf -

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The end of a background block: in the background, with its output in
# file $1, and waited for.
end_server() {
  printf ') >"%s" 2>&1 &\nservers+=($!)\nset +m\nawait_server "%s" "${servers[-1]}"\n' "$1" "$1"
}

# One script of every block, in order.
script=$work/commands.sh
{
  cat <<'EOF'
set -euo pipefail
servers=()
# A server's block runs in a process group of its own, ended as a whole.
trap 'for pid in "${servers[@]}"; do kill -- "-$pid" 2>/dev/null; done; true' EXIT
# Waits for a server started in the background to say that it listens.
await_server() {
  for _ in $(seq 300); do
    grep -q '^listening on' "$1" && return 0
    kill -0 "$2" 2>/dev/null || { cat "$1" >&2; echo "readme-commands: the server ended" >&2; return 1; }
    sleep 0.1
  done
  echo "readme-commands: the server did not listen within 30 s" >&2
  return 1
}
EOF
  mode=
  while IFS= read -r line; do
    if [[ $line =~ ^#block\ ([0-9]+)\ (fg|bg)$ ]]; then
      [ "$mode" = bg ] && end_server "$work/server-$n.log"
      n=${BASH_REMATCH[1]} mode=${BASH_REMATCH[2]}
      printf 'echo "== README block %s" >&2\n' "$n"
      [ "$mode" = bg ] && printf 'set -m\n(\n'
      continue
    fi
    printf '%s\n' "${line//8123/$port}"
  done <<<"$blocks"
  [ "$mode" = bg ] && end_server "$work/server-$n.log"
  echo 'echo "== every README block ran" >&2'
} >"$script"

cd "$work/tree"
env -u DISPLAY -u WAYLAND_DISPLAY bash "$script"
