#!/usr/bin/env bash
# Sets everything up and runs the main job: builds tessaly-cli, then runs
# `tessaly-cli demo`, which starts the sandbox marketplace in its own
# process, collects a sandbox shop into an item list and copies every item
# into a Taobao Assistant 5.x data package under out/demo/ (pictures beside
# it, the operation log as UTF-8), and prints where the package is.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALY_BUILD_TESTS=OFF
cmake --build "$build" --target tessaly-cli

"$build/src/cli/tessaly-cli" demo --out out
