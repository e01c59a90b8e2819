#!/usr/bin/env bash
# Checks the Debian package on this machine (as root; it installs and then
# removes the package): installs build/package/tessaly_*.deb with its
# dependencies, checks its files (the programs, the desktop entry with one
# main category, the icons, /usr/share/doc/tessaly), starts the sandbox and the installed tessaly under Xvfb for a
# user whose home is a fresh folder, grows the window, leaves through
# "退出系统" and "确 定", and checks that the options went into that user's
# ~/.local/share/tessaly; then removes the package and checks nothing of it
# is left. Installs xvfb, xauth and xdotool first where they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

# The tools that drive the installed program. No automated job runs this
# script, so they are not among the build's packages; being root, it installs
# them itself, and says so.
missing=()
for tool in xvfb-run:xvfb xauth:xauth xdotool:xdotool; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "check-deb: installing ${missing[*]}, needed to drive the installed program"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

deb=$(ls build/package/tessaly_*.deb)
user_home=$(mktemp -d)
sandbox=
cleanup() {
  [[ -n "$sandbox" ]] && kill "$sandbox" 2>/dev/null || true
  dpkg -r tessaly >/dev/null 2>&1 || true
  rm -rf "$user_home"
}
trap cleanup EXIT

dpkg -i "$deb" || DEBIAN_FRONTEND=noninteractive apt-get -f install -y -qq
for file in /usr/bin/tessaly /usr/bin/tessaly-cli /usr/bin/tessaly-sandbox \
  /usr/share/applications/tessaly.desktop /usr/share/icons/hicolor/{16x16,256x256}/apps/tessaly.png \
  /usr/share/doc/tessaly/copyright /usr/share/doc/tessaly/changelog.gz; do
  [[ -f "$file" ]] || { echo "missing $file"; exit 1; }
done
zcat /usr/share/doc/tessaly/changelog.gz | head -1 | grep -q '^tessaly (' ||
  { echo "changelog.gz is not a Debian changelog"; exit 1; }
# One main category, so menus show the program once.
main_categories='^(AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility)$'
count=$(sed -n 's/^Categories=//p' /usr/share/applications/tessaly.desktop | tr ';' '\n' |
  grep -cE "$main_categories" || true)
[[ "$count" -eq 1 ]] || { echo "the desktop entry has $count main categories"; exit 1; }

export HOME=$user_home
unset TESSALY_HOME XDG_DATA_HOME
data=$HOME/.local/share/tessaly
ready=$user_home/sandbox.out
tessaly-sandbox --home "$data" >"$ready" &
sandbox=$!
for _ in $(seq 100); do grep -q '^listening on' "$ready" && break; sleep 0.1; done

# Inside Xvfb: start, grow the window to 900x700, click the toolbar's last
# button ("退出系统") and then "确 定", and wait for the program to end.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  tessaly & program=$!
  window=$(timeout 30 xdotool search --sync --name "^Tessaly V3.08$" | head -1)
  sleep 1
  xdotool windowsize "$window" 900 700
  sleep 1
  xdotool mousemove --window "$window" 458 30 click 1
  dialog=$(timeout 10 xdotool search --sync --name "^退出程序？$" | head -1)
  sleep 0.5
  xdotool mousemove --window "$dialog" 130 140 click 1
  timeout 10 tail --pid="$program" -f /dev/null
'
grep -q '^\[window\]' "$data/options/options.ini" || { echo "no [window] in $data/options/options.ini"; exit 1; }
grep -q '^width=900' "$data/options/options.ini" || { echo "width not kept"; exit 1; }
echo "options written into $data/options/options.ini:"
cat "$data/options/options.ini"

dpkg -r tessaly
if dpkg-query -W -f='${Status}' tessaly 2>/dev/null | grep -q 'install ok installed'; then
  echo "tessaly is still installed"; exit 1
fi
for file in /usr/bin/tessaly /usr/bin/tessaly-cli /usr/bin/tessaly-sandbox \
  /usr/share/applications/tessaly.desktop /usr/share/icons/hicolor/256x256/apps/tessaly.png \
  /usr/share/doc/tessaly; do
  [[ ! -e "$file" ]] || { echo "left behind: $file"; exit 1; }
done
echo "package installed, ran, wrote its options into the user's data folder and was removed"
