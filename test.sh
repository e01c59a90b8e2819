#!/usr/bin/env bash
# Sets everything up and runs every test: unit, end-to-end against the
# sandbox, GUI (offscreen, and the tray tests under Xvfb with a tray host)
# and the fuzz harnesses over their seed corpora, all built with
# AddressSanitizer and UndefinedBehaviorSanitizer; then the copy and
# collection tests once more under ThreadSanitizer; then the Windows leg:
# the core, the programs and the core suites cross-built with MinGW-w64 and
# run under Wine (scripts/windows-tests.sh, which builds the Windows
# libraries once into a cache). Fails first when a file drifts from
# .clang-format.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
./scripts/format.sh --check

build=build/test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTESSALY_SANITIZE=address,undefined -DTESSALY_WERROR=ON \
  -DTESSALY_BUILD_TESTS=ON -DTESSALY_BUILD_BENCH=ON -DTESSALY_BUILD_FUZZ=ON
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
# The tray tests need a real system tray: a virtual display with a tray host.
./scripts/tray-tests.sh "$build"

cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan

# The Windows leg. A fresh machine first builds the libraries for Windows
# (scripts/windows-deps.sh, cached by version); a failing suite fails the run,
# and so does a package that differs from the Linux build's.
./scripts/windows-tests.sh "$build"
