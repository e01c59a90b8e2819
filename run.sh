#!/usr/bin/env bash
# Sets everything up and runs the main job against the sandbox marketplace.
#
# With a display: starts tessaly-sandbox with a home folder (out/home, whose
# options/hosts.ini points every host at the sandbox) and opens the desktop
# program on it. Without one: runs `tessaly-cli demo`, which starts the
# sandbox in its own process, collects a sandbox shop into an item list and
# copies every item into a Taobao Assistant 5.x data package under out/demo/
# (pictures beside it, the operation log in GBK with CRLF line ends, as the
# window shows it), and prints where it is.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_BUILD_TESTS=OFF
cmake --build "$build" --target tessaly-cli tessaly tessaly-sandbox

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/src/cli/tessaly-cli" demo --out out
fi

home=out/home
mkdir -p "$home"
ready=$(mktemp)
"$build/sandbox/tessaly-sandbox" --home "$home" >"$ready" &
sandbox=$!
trap 'kill "$sandbox" 2>/dev/null; rm -f "$ready"' EXIT
for _ in $(seq 100); do
  grep -q '^listening on' "$ready" && break
  sleep 0.1
done
cat "$ready"
echo "Desktop program on the sandbox; home folder $home (the button beside the list fills in an example address)."
TESSALY_HOME="$PWD/$home" "$build/src/app/tessaly"
