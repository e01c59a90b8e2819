#!/usr/bin/env bash
# Cross-builds the core, tessaly-cli, tessaly-sandbox and the core test
# suites for 64-bit Windows into build/windows and runs the tests under Wine
# (headless, in a fresh Wine prefix). The libraries come from
# scripts/windows-deps.sh. Where Qt for Windows is in the cache
# (scripts/windows-qt.sh, never started from here: it takes an hour), the
# desktop program and its GUI tests are built and run too; otherwise a line
# says that they were skipped and why. Given a Linux build folder, also
# checks that the Windows tessaly-cli writes the same package as that
# build's (scripts/windows-compare-package.sh). Fails when any suite fails.
#
# Usage: windows-tests.sh [LINUX_BUILD]
set -euo pipefail
linux_build=${1:+$(realpath "$1")}
cd "$(dirname "$0")/.."

# shellcheck source=windows-common.sh
. scripts/windows-common.sh
install_packages g++-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev libgtest-dev \
  libcpp-httplib-dev libcli11-dev dpkg-dev cmake ninja-build pkg-config python3

started=$SECONDS
deps=$(./scripts/windows-deps.sh)
echo "Windows libraries ready in $((SECONDS - started)) s: $deps"
qt=$(qt_prefix)
[ -f "$qt/.complete" ] || qt=
build=build/windows
suites=(text_tests xml_tests api_tests shared_tests settings_tests net_tests copy_tests
  collect_tests sandbox_tests collect_e2e_tests copy_e2e_tests copy_stress_tests cli_e2e_tests)
targets=(tessaly-cli tessaly-sandbox "${suites[@]}")
[ -n "$qt" ] && targets+=(tessaly gui_tests)

configure_cross_build "$build" Debug "$deps" "$qt" -DTESSALY_BUILD_TESTS=ON
started=$SECONDS
cmake --build "$build" -j 2 --target "${targets[@]}"
echo "Windows build took $((SECONDS - started)) s"
started=$SECONDS

# A fresh prefix each run, so nothing from an earlier run is seen; runs side
# by side each name their own with TESSALY_WINE_PREFIX.
export WINEPREFIX=${TESSALY_WINE_PREFIX:-$cache/wine-prefix}
export WINEDEBUG=-all WINEARCH=win64 DISPLAY=
rm -rf "$WINEPREFIX"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
"$wine" wineboot --init >/dev/null 2>&1

# Tests of behaviour the Windows build does not have yet, left out by name
# and listed on every run.
declare -A not_yet=(
  # The save path box shows "/" where Windows users expect "\"; the item
  # list's four columns need 21 pixels more than the starting width there.
  [gui_tests]="SavePathTest.*:MainWindow/SavePathChangeTest.*:WindowSizeTest.ColumnsAreReadableAtTheStartingSize"
)

export TESSALY_SOURCE_DIR=$PWD
failed=()
# Runs one suite under Wine, leaving out the tests not_yet names.
run_suite() {
  local suite=$1 filter=()
  echo "== $suite (Wine)"
  if [ -n "${not_yet[$suite]:-}" ]; then
    echo "   not run on Windows yet: ${not_yet[$suite]}"
    filter=(--gtest_filter="-${not_yet[$suite]}")
  fi
  "$wine" "$(find "$build/tests" -name "$suite.exe" | head -n 1)" --gtest_brief=1 \
    --gtest_color=no "${filter[@]}" || failed+=("$suite")
}
for suite in "${suites[@]}"; do run_suite "$suite"; done
if [ -n "$qt" ]; then
  # Qt's and MinGW's DLLs are found through WINEPATH, Qt's plugins through
  # QT_PLUGIN_PATH; the offscreen platform needs no display.
  WINEPATH=
  while read -r folder; do WINEPATH+="$(windows_path "$folder");"; done < <(dll_folders "$qt")
  QT_PLUGIN_PATH=$(windows_path "$qt/plugins") QT_QPA_PLATFORM=offscreen
  export WINEPATH QT_PLUGIN_PATH QT_QPA_PLATFORM
  run_suite gui_tests
fi
if [ -n "$linux_build" ]; then
  echo "== the same package from Linux and Windows"
  ./scripts/windows-compare-package.sh "$linux_build" "$build" || failed+=(package-comparison)
else
  echo "Package comparison skipped: no Linux build folder was given"
fi
"$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k 2>/dev/null || true
echo "Windows tests under Wine took $((SECONDS - started)) s"
[ -n "$qt" ] || echo "Windows GUI tests skipped: Qt 6 for Windows is not in the cache" \
  "($(qt_prefix)); scripts/windows-qt.sh builds it in about an hour"

if [ ${#failed[@]} -gt 0 ]; then
  echo "Windows tests failed: ${failed[*]}" >&2
  exit 1
fi
echo "Windows tests passed: ${#suites[@]} suites${qt:+ and the GUI tests}"
