#!/usr/bin/env bash
# Sets everything up and runs the main job. The copy engine is not built yet:
# for now this builds what exists and says so.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_BUILD_TESTS=OFF
cmake --build "$build"

echo
echo "Built: the core library (texts, XML, pattern matching, signed item query)."
echo "Not built yet: the sandbox, tessaly-cli and the desktop program; nothing to run."
