#!/usr/bin/env bash
# Cross-builds Qt 6 for 64-bit Windows with MinGW-w64 from Debian's own
# qt6-base source package, with only what Tessaly needs: Core, Gui, Widgets
# and Test as DLLs, the windows and offscreen platform plugins, the bundled
# zlib, libpng, FreeType, HarfBuzz and PCRE2. The host tools (moc, rcc, uic)
# are Debian's, of the same version. Installs into a cache folder named after
# the Qt and compiler versions and prints that prefix on stdout; does nothing
# but print it when the prefix is complete. Takes about an hour on two cores,
# so test.sh never starts it: it only uses a prefix that is already there.
#
# Needs: g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools dpkg-dev
# cmake ninja-build.
set -euo pipefail

# shellcheck source=windows-common.sh
. "$(dirname "$0")/windows-common.sh"

qt_version=$(version_of qt6-base-dev-tools)
prefix=$(qt_prefix)
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

log=$cache/qt-build.log
mkdir -p "$cache"
: >"$log"
ensure_deb_src qt6-base

# A build that stopped half way goes on where it stopped when run again.
work=$prefix.build
mkdir -p "$work"
cd "$work"
# The source of exactly the host tools' version: the two must agree.
ls -d qt6-base-*/ >/dev/null 2>&1 || run apt-get source -qq --only-source "qt6-base=$qt_version"

rm -rf "$prefix"
run cmake -S qt6-base-*/ -B build -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=ON \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF \
  -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no \
  -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF \
  -DFEATURE_jpeg=OFF -DFEATURE_tabletevent=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
run cmake --build build -j "$(nproc)"
run cmake --install build
echo "qt6-base $qt_version" >"$prefix/source-version"
touch "$prefix/.complete"
cd "$cache"
rm -rf "$work"
echo "$prefix"
