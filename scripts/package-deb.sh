#!/usr/bin/env bash
# Builds the Debian package of Tessaly: a release build of the three
# programs and the icons in build/package (BUILD_DIR picks another folder),
# then CPack. Prints the path of the .deb. Install it with
#   sudo apt-get install ./build/package/tessaly_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

build=${BUILD_DIR:-build/package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_BUILD_GUI=ON \
  -DTESSALY_BUILD_TESTS=OFF -DTESSALY_BUILD_BENCH=OFF -DTESSALY_BUILD_FUZZ=OFF -DTESSALY_SANITIZE=
cmake --build "$build"
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/tessaly_*.deb
