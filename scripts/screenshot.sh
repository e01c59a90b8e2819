#!/usr/bin/env bash
# Takes the README's pictures of the desktop program into docs/: the start
# page, the shop page after a collection, the settings page and the
# completion window. Builds the small screenshot program and runs it under
# Xvfb: it starts the sandbox in its own process, opens the main window on a
# home folder pointing at the sandbox, collects and copies a sandbox shop
# through the real commands and saves what the windows draw (QWidget::grab).
# BUILD_DIR picks an existing build folder; otherwise a release build is made
# in build/screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/screenshot}
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTESSALY_BUILD_GUI=ON -DTESSALY_BUILD_TESTS=ON
fi
cmake --build "$build" --target gui_screenshot

mkdir -p docs
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tests/gui/gui_screenshot" docs
