#!/usr/bin/env bash
# Cross-builds the core, tessaly-cli, tessaly-sandbox and the core test
# suites for 64-bit Windows into build/windows and runs the tests under Wine
# (headless, in a fresh Wine prefix). The libraries come from
# scripts/windows-deps.sh. The GUI is not part of this build: a line says
# that its tests were skipped. Fails when any suite fails.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev libgtest-dev libcpp-httplib-dev libcli11-dev
  dpkg-dev cmake ninja-build pkg-config)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

started=$SECONDS
deps=$(./scripts/windows-deps.sh)
echo "Windows libraries ready in $((SECONDS - started)) s: $deps"
build=build/windows
suites=(text_tests xml_tests api_tests shared_tests settings_tests net_tests copy_tests
  collect_tests sandbox_tests collect_e2e_tests copy_e2e_tests)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache
  -DCMAKE_C_COMPILER_LAUNCHER=ccache)
httplib_version=$(dpkg-query -W -f='${Version}' libcpp-httplib-dev)
httplib_pc=$(dirname "$deps")/httplib-${httplib_version//[:+~]/.}/lib/pkgconfig
PKG_CONFIG_LIBDIR=$deps/lib/pkgconfig:$httplib_pc PKG_CONFIG_PATH='' \
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DTESSALY_WINDOWS_DEPS="$deps" \
  -DTESSALY_WERROR=ON -DTESSALY_BUILD_GUI=OFF -DTESSALY_BUILD_TESTS=ON "${launcher[@]}" >/dev/null
started=$SECONDS
cmake --build "$build" -j 2 --target tessaly-cli tessaly-sandbox "${suites[@]}"
echo "Windows build took $((SECONDS - started)) s"
started=$SECONDS

# A fresh prefix each run, so nothing from an earlier run is seen.
export WINEPREFIX=${XDG_CACHE_HOME:-$HOME/.cache}/tessaly-windows/wine-prefix
export WINEDEBUG=-all WINEARCH=win64 DISPLAY=
rm -rf "$WINEPREFIX"
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
"$wine" wineboot --init >/dev/null 2>&1

# Tests of behaviour the Windows build does not have yet, left out by name
# and listed on every run.
declare -A not_yet=()

export TESSALY_SOURCE_DIR=$PWD
failed=()
for suite in "${suites[@]}"; do
  program=$(find "$build/tests" -name "$suite.exe" | head -n 1)
  echo "== $suite (Wine)"
  filter=()
  if [ -n "${not_yet[$suite]:-}" ]; then
    echo "   not run on Windows yet: ${not_yet[$suite]}"
    filter=(--gtest_filter="-${not_yet[$suite]}")
  fi
  if ! "$wine" "$program" --gtest_brief=1 --gtest_color=no "${filter[@]}"; then
    failed+=("$suite")
  fi
done
"$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k 2>/dev/null || true
echo "Windows tests under Wine took $((SECONDS - started)) s"
echo "Windows GUI tests skipped: the GUI is not cross-built (it needs Qt 6 built for Windows," \
  "which is not in the cache)"

if [ ${#failed[@]} -gt 0 ]; then
  echo "Windows tests failed: ${failed[*]}" >&2
  exit 1
fi
echo "Windows tests passed: ${#suites[@]} suites"
