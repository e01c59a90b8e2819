#!/usr/bin/env bash
# Cross-builds the core, tessaly-cli, tessaly-sandbox and the core test
# suites for 64-bit Windows into build/windows and runs the tests under Wine
# (headless, in a fresh Wine prefix). The libraries come from
# scripts/windows-deps.sh. Where Qt for Windows is in the cache
# (scripts/windows-qt.sh, never started from here: it takes an hour), the
# desktop program and its GUI tests are built and run too; otherwise a line
# says that they were skipped and why. Given a Linux build folder, also
# checks that the Windows tessaly-cli writes the same package as that
# build's (scripts/windows-compare-package.sh), and that the Windows
# tessaly-cli works over https against that build's TLS sandbox
# (scripts/windows-https-check.sh). Fails when any suite or check fails.
#
# Usage: windows-tests.sh [LINUX_BUILD]
set -euo pipefail
linux_build=${1:+$(realpath "$1")}
cd "$(dirname "$0")/.."

# shellcheck source=windows-common.sh
. scripts/windows-common.sh
install_packages g++-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev libgtest-dev \
  libcpp-httplib-dev libcli11-dev dpkg-dev cmake ninja-build pkg-config python3 \
  xvfb xauth fonts-dejavu-core fonts-noto-cjk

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

# Line tables only (-g1): enough for addr2line to name the function and line
# of a Wine backtrace, and the test programs link in far less time than
# with full debug information.
configure_cross_build "$build" Debug "$deps" "$qt" -DTESSALY_BUILD_TESTS=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1
started=$SECONDS
cmake --build "$build" -j 2 --target "${targets[@]}"
echo "Windows build took $((SECONDS - started)) s"
started=$SECONDS

# A fresh prefix each run, so nothing from an earlier run is seen; runs side
# by side each name their own with TESSALY_WINE_PREFIX.
export WINEPREFIX=${TESSALY_WINE_PREFIX:-$cache/wine-prefix}
export WINEDEBUG=-all WINEARCH=win64 DISPLAY=
rm -rf "$WINEPREFIX"
# Ends the Wine server of the prefix and every program of it.
stop_wine() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
}
"$wine" wineboot --init >/dev/null 2>&1

export TESSALY_SOURCE_DIR=$PWD
failed=()
# Runs one suite under Wine, started through the launcher; further arguments
# go to the suite. A suite that hangs fails after ten minutes (each takes
# well under one) instead of holding up the run.
launcher=("$wine")
run_suite() {
  local suite=$1
  shift
  echo "== $suite (Wine) $*"
  timeout --kill-after=30 600 "${launcher[@]}" "$(find "$build/tests" -name "$suite.exe" | head -n 1)" \
    --gtest_brief=1 --gtest_color=no "$@" || failed+=("$suite $*")
}
for suite in "${suites[@]}"; do run_suite "$suite"; done
if [ -n "$qt" ]; then
  # Qt's and MinGW's DLLs are found through WINEPATH. Wine hands a Windows
  # program no QT_* variable of Linux (a Linux Qt's settings would mislead
  # it) unless it is named WINEQT_*.
  WINEPATH=
  while read -r folder; do WINEPATH+="$(windows_path "$folder");"; done < <(dll_folders "$qt")
  WINEQT_PLUGIN_PATH=$(windows_path "$qt/plugins")
  export WINEPATH WINEQT_PLUGIN_PATH
  # Qt's offscreen platform on Windows reads its fonts from one folder, and
  # without them measures every text as a row of blank boxes: it gets the
  # Latin and Chinese fonts the Linux tests see.
  fonts=$PWD/$build/fonts
  mkdir -p "$fonts"
  ln -sf /usr/share/fonts/truetype/dejavu/DejaVuSans{,-Bold}.ttf \
    /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc "$fonts"
  WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR=$(windows_path "$fonts") \
    run_suite gui_tests "--gtest_filter=-TrayTest.*"
  # The tray tests need a tray: Wine's own, shown through Qt's windows
  # platform on a virtual X display, by a Wine server of that display alone.
  stop_wine
  launcher=(xvfb-run -a -s "-screen 0 1280x1024x24" "$wine")
  WINEQT_QPA_PLATFORM=windows TESSALY_REQUIRE_TRAY=1 run_suite gui_tests "--gtest_filter=TrayTest.*"
  stop_wine
fi
if [ -n "$linux_build" ]; then
  echo "== the same package from Linux and Windows"
  ./scripts/windows-compare-package.sh "$linux_build" "$build/src/cli/tessaly-cli.exe" ||
    failed+=(package-comparison)
  echo "== https under Wine against the Linux TLS sandbox"
  ./scripts/windows-https-check.sh "$linux_build" "$build/src/cli/tessaly-cli.exe" ||
    failed+=(https-check)
else
  echo "Package comparison and https check skipped: no Linux build folder was given"
fi
stop_wine
echo "Windows tests under Wine took $((SECONDS - started)) s"
[ -n "$qt" ] || echo "Windows GUI tests skipped: Qt 6 for Windows is not in the cache" \
  "($(qt_prefix)); scripts/windows-qt.sh builds it in about an hour"

if [ ${#failed[@]} -gt 0 ]; then
  echo "Windows tests failed: ${failed[*]}" >&2
  exit 1
fi
echo "Windows tests passed: ${#suites[@]} suites${qt:+ and the GUI tests}"
