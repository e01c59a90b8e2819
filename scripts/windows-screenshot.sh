#!/usr/bin/env bash
# Takes docs/windows-main-window.png: the Windows tessaly.exe of the zip
# (scripts/windows-build.sh builds it where it is missing) under Wine on a
# virtual X display, started against the Windows tessaly-sandbox.exe, once
# its main window is up. The Chinese texts come from the machine's CJK
# fonts, which Wine offers to Windows programs.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=windows-common.sh
. scripts/windows-common.sh
install_packages wine64 xvfb x11-apps x11-utils imagemagick fonts-noto-cjk

version=$(project_version)
stage=$PWD/build/windows-release/tessaly-$version-win64
[ -f "$stage/tessaly.exe" ] || ./scripts/windows-build.sh >/dev/null
title="Tessaly V$version"

work=$(mktemp -d)
pids=()
cleanup() {
  [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=:$((90 + RANDOM % 100))
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export WINEPREFIX=$cache/wine-prefix-screenshot WINEDEBUG=-all WINEARCH=win64
"$wine" wineboot --init >/dev/null 2>&1

# Waits up to $2 tenths of a second for the command $1 to succeed.
wait_for() {
  for _ in $(seq "$2"); do
    eval "$1" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "windows-screenshot: gave up waiting for: $1" >&2
  exit 1
}
"$wine" "$stage/tessaly-sandbox.exe" --port 0 --home "$(windows_path "$work/home")" \
  >"$work/sandbox.out" 2>&1 &
pids+=($!)
wait_for "grep -q '^listening on' '$work/sandbox.out'" 300
TESSALY_HOME=$(windows_path "$work/home") "$wine" "$stage/tessaly.exe" >/dev/null 2>&1 &
pids+=($!)
wait_for "xwininfo -name '$title'" 600
sleep 3  # the start page's news arrive from the sandbox
mkdir -p docs
xwd -silent -name "$title" | convert xwd:- docs/windows-main-window.png
echo "docs/windows-main-window.png: $title under Wine"
