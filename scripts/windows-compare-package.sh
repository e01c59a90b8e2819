#!/usr/bin/env bash
# Copies one sandbox shop with the Linux tessaly-cli and with the Windows one
# under Wine, for the same list and options, and checks that the two
# packages are the same byte for byte, pictures included, except the local
# picture addresses of the descriptions, which the Windows build writes in
# its own form (file:///Z:\...\pkg\title\name.jpg). Picture names are made
# from the moment SOURCE_DATE_EPOCH pins, so both runs name them alike.
# Needs python3.
#
# Usage: windows-compare-package.sh LINUX_BUILD WINDOWS_CLI
# WINDOWS_CLI is tessaly-cli.exe of a cross build or of the unpacked zip.
# Wine's environment (WINEPREFIX, WINEDEBUG) is taken as it is.
set -euo pipefail
# shellcheck source=windows-common.sh
. "$(dirname "$0")/windows-common.sh"

linux_build=$1 windows_cli=$2
linux_cli=$linux_build/src/cli/tessaly-cli
sandbox=$linux_build/sandbox/tessaly-sandbox
for program in "$linux_cli" "$sandbox" "$windows_cli"; do
  [ -x "$program" ] || { echo "windows-compare-package: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d)
sandbox_pid=
cleanup() {
  [ -n "$sandbox_pid" ] && kill "$sandbox_pid" 2>/dev/null && wait "$sandbox_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT


# Besides the shop, items whose titles Windows could not take as folder names
# as they stand (device names, a trailing dot or blank) or that hold a quote:
# their description pictures go into folders named by the one rule of both
# platforms, so the packages still agree.
mkdir -p "$work/items/pictures"
printf '\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01picture' >"$work/items/pictures/p.jpg"
extra_ids=()
id=830000000001
for title in CON aux.txt 'lpt1 . ' 'Com9.' '14" laptop sleeve'; do
  picture="http://img.localhost:{{PORT}}/extra/p.jpg"
  cat >"$work/items/$id.xml" <<XML
<?xml version="1.0" encoding="utf-8"?><item_get_response><item><title>$title</title>
<num_iid>$id</num_iid><cid>50010850</cid><price>99.00</price><num>5</num>
<desc>&lt;img src="$picture"&gt;</desc>
<item_imgs><item_img><url>$picture</url><position>0</position></item_img></item_imgs>
</item></item_get_response>
XML
  extra_ids+=("$id")
  id=$((id + 1))
done

"$sandbox" --port 0 --home "$work/home" --items "$work/items" >"$work/sandbox.out" &
sandbox_pid=$!
for _ in $(seq 100); do
  grep -q '^listening on' "$work/sandbox.out" && break
  sleep 0.1
done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/sandbox.out")
[ -n "$port" ] || { echo "windows-compare-package: the sandbox did not start" >&2; exit 1; }

"$linux_cli" collect --shop "http://shop1.localhost:$port/index.htm" -o "$work/list.txt" \
  --home "$work/home" --quiet

export SOURCE_DATE_EPOCH=1700000000
for format in 4 5; do
  mkdir -p "$work/linux$format" "$work/windows$format"
  # One worker: rows are written in the order items finish.
  options=(--format "$format" --desc-pictures --workers 1 --quiet)
  # Exit 2 (some items failed) is a result like any other here: both must agree.
  linux_exit=0 windows_exit=0
  "$linux_cli" copy "$work/list.txt" "${extra_ids[@]}" -o "$work/linux$format/pkg.csv" --home "$work/home" \
    "${options[@]}" >"$work/linux.out" || linux_exit=$?
  "$wine" "$windows_cli" copy "$(windows_path "$work/list.txt")" "${extra_ids[@]}" \
    -o "$(windows_path "$work/windows$format/pkg.csv")" --home "$(windows_path "$work/home")" \
    "${options[@]}" >"$work/windows.out" || windows_exit=$?
  if [ "$linux_exit" != "$windows_exit" ] || [ "$linux_exit" -gt 2 ]; then
    echo "windows-compare-package: format $format: Linux exit $linux_exit, Windows exit $windows_exit" >&2
    cat "$work/linux.out" "$work/windows.out" >&2
    exit 1
  fi
  if ! diff -r "$work/linux$format/pkg" "$work/windows$format/pkg" >&2; then
    echo "windows-compare-package: format $format: the picture folders differ" >&2
    exit 1
  fi
  for extra in "${extra_ids[@]}"; do
    grep -q "$extra" "$work/windows$format/pkg.csv" || {
      echo "windows-compare-package: format $format: item $extra has no row" >&2
      exit 1
    }
  done
  python3 - "$work/linux$format" "$work/windows$format" "$(windows_path "$work/windows$format")" \
    "$format" <<'PY'
import re, sys

linux_folder, windows_folder, windows_form_folder, format_number = sys.argv[1:5]
def package(folder):
    with open(folder + "/pkg.csv", "rb") as file:
        return file.read().decode("gbk", "surrogateescape")
linux, windows = package(linux_folder), package(windows_folder)

# A local address: the picture folder, a title folder (which holds no
# slash) and a picture name of hexadecimal digits.
local = re.compile(re.escape("file://" + linux_folder + "/pkg/") + r"([^/]*)/([0-9a-f]+\.\w+)")
def windows_form(match):
    return "file:///" + windows_form_folder + "\\pkg\\" + match.group(1) + "\\" + match.group(2)
expected, count = local.subn(windows_form, linux)
if count == 0:
    sys.exit(f"windows-compare-package: format {format_number}: no local picture address to compare")
if expected != windows:
    at = next((i for i, (a, b) in enumerate(zip(expected, windows)) if a != b),
              min(len(expected), len(windows)))
    sys.exit(f"windows-compare-package: format {format_number}: the packages differ at character {at}:\n"
             f"  Linux, in the Windows form: {expected[max(at - 60, 0):at + 60]!r}\n"
             f"  Windows:                    {windows[max(at - 60, 0):at + 60]!r}")
print(f"format {format_number}: the same package from Linux and Windows under Wine, "
      f"{len(windows)} characters, {count} local picture addresses in the Windows form")
PY
done
