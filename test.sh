#!/usr/bin/env bash
# Sets everything up and runs every test, in stages:
#   format   .clang-format drift fails the run
#   asan     unit, end-to-end against the sandbox, GUI (offscreen) and the
#            fuzz harnesses over their seed corpora, built with
#            AddressSanitizer and UndefinedBehaviorSanitizer
#   readme   the README's commands for its readers, as written, in a clean
#            copy of the tree against the sandbox (scripts/readme-commands.sh,
#            the ctest labelled "readme"; needs asan's configuration)
#   tray     the tray tests under Xvfb with a tray host (needs asan's build)
#   tsan     the copy and collection tests under ThreadSanitizer
#   windows  the core, the programs and the core suites cross-built with
#            MinGW-w64 and run under Wine (scripts/windows-tests.sh, which
#            builds the Windows libraries once into a cache), and the
#            package comparison and the https check with asan's build
# With no argument every stage runs in that order; given stage names
# (./test.sh asan windows) only those run. Every build goes through ccache.
set -euo pipefail
cd "$(dirname "$0")"
all_stages=(format asan readme tray tsan windows)
stages=("$@")
[ ${#stages[@]} -eq 0 ] && stages=("${all_stages[@]}")
for stage in "${stages[@]}"; do
  [[ " ${all_stages[*]} " == *" $stage "* ]] ||
    { echo "test.sh: unknown stage '$stage' (stages: ${all_stages[*]})" >&2; exit 1; }
done
wants() { [[ " ${stages[*]} " == *" $1 "* ]]; }

./scripts/install-deps.sh
build=build/test
# The sanitizer settings of every stage that runs asan's build.
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

if wants format; then
  ./scripts/format.sh --check
fi

if wants asan; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DTESSALY_SANITIZE=address,undefined -DTESSALY_WERROR=ON \
    -DTESSALY_BUILD_TESTS=ON -DTESSALY_BUILD_BENCH=ON -DTESSALY_BUILD_FUZZ=ON
  cmake --build "$build"
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300 -LE slow
fi

if wants readme; then
  ctest --test-dir "$build" --output-on-failure -L readme
fi

if wants tray; then
  # The tray tests need a real system tray: a virtual display with a tray host.
  ./scripts/tray-tests.sh "$build"
fi

if wants tsan; then
  cmake --preset tsan
  cmake --build --preset tsan
  ctest --preset tsan
fi

if wants windows; then
  # A fresh machine first builds the libraries for Windows
  # (scripts/windows-deps.sh, cached by version); a failing suite fails the
  # run, and so does a package that differs from the Linux build's or https
  # that fails against its TLS sandbox.
  compare=()
  [ -x "$build/src/cli/tessaly-cli" ] && compare=("$build")
  ./scripts/windows-tests.sh "${compare[@]}"
fi
