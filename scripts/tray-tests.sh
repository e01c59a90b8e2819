#!/usr/bin/env bash
# Runs the tray tests against a real system tray: a virtual X display (Xvfb)
# with the trayer panel as tray host and Qt's xcb platform, which the
# offscreen platform of the other GUI tests cannot give. Takes the build
# folder holding tests/gui/gui_tests (default build/test).
set -euo pipefail
cd "$(dirname "$0")/.."
tests=${1:-build/test}/tests/gui/gui_tests
# The X keyboard library hands strndup a buffer without a terminating NUL,
# which strndup allows; AddressSanitizer's strict string checks would report
# it as an overflow.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"

TESSALY_REQUIRE_TRAY=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  bash -c 'trayer --edge bottom --align right --SetDockType true --expand false --width 10 &
           tray=$!
           trap "kill $tray 2>/dev/null" EXIT
           "$1" --gtest_filter="TrayTest.*"' tray-tests "$tests"
