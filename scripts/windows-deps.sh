#!/usr/bin/env bash
# Builds the third-party libraries of the Windows build (PCRE2, libcurl with
# Schannel and zlib, GoogleTest) statically with MinGW-w64, from Debian's own
# source packages, into a cache folder named after their versions. Prints the
# prefix on stdout. Does nothing but print it when that prefix is complete.
# The pkg-config files of the header-only cpp-httplib are in the sibling
# folder httplib-<version>/lib/pkgconfig.
#
# Needs: g++-mingw-w64-x86-64-posix libz-mingw-w64-dev libgtest-dev dpkg-dev
# (scripts/windows-tests.sh installs them).
set -euo pipefail

# shellcheck source=windows-common.sh
. "$(dirname "$0")/windows-common.sh"
toolchain=$repo/cmake/mingw-w64-x86_64.cmake

pcre2_version=$(version_of libpcre2-dev)
curl_version=$(version_of libcurl4-openssl-dev)
gtest_version=$(version_of libgtest-dev)
zlib_version=$(version_of libz-mingw-w64-dev)
gcc_version=$("$triple-g++-posix" -dumpversion)
key="pcre2-${pcre2_version}_curl-${curl_version}_gtest-${gtest_version}_zlib-${zlib_version}_gcc-${gcc_version}"
key=$(folder_safe "$key")
prefix=$cache/$key

# cpp-httplib: Debian's binary package splits it into a header and a Linux
# library; its source holds the whole header-only form, which the Windows
# build uses, with a pkg-config file, in a prefix of its own.
httplib_version=$(version_of libcpp-httplib-dev)
httplib_prefix=$cache/httplib-$(folder_safe "$httplib_version")
# CLI11 is header-only: Debian's headers and package file serve the cross
# build as they are, copied into the prefix on every run.
add_cli11() {
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -r /usr/include/CLI "$prefix/include/"
  cp -r /usr/share/cmake/CLI11 "$prefix/share/cmake/"
}
if [ -f "$prefix/.complete" ] && [ -f "$httplib_prefix/.complete" ]; then
  add_cli11
  echo "$prefix"
  exit 0
fi

log=$cache/deps-build.log
mkdir -p "$cache"
: >"$log"
ensure_deb_src pcre2

work=$(mktemp -d "$cache/build.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
if [ ! -f "$httplib_prefix/.complete" ]; then
  fetch_source cpp-httplib
  rm -rf "$httplib_prefix"
  mkdir -p "$httplib_prefix/include" "$httplib_prefix/lib/pkgconfig"
  cp cpp-httplib-*/httplib.h "$httplib_prefix/include/"
  printf 'Name: cpp-httplib\nDescription: %s\nVersion: %s\nCflags: -I%s\nLibs: -lws2_32\n' \
    "header-only HTTP library" "$httplib_version" "$httplib_prefix/include" \
    >"$httplib_prefix/lib/pkgconfig/cpp-httplib.pc"
  touch "$httplib_prefix/.complete"
fi
if [ -f "$prefix/.complete" ]; then
  add_cli11
  echo "$prefix"
  exit 0
fi
fetch_source pcre2
fetch_source curl

cmake_cross() {
  local source=$1 build=$2
  shift 2
  run cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTESSALY_WINDOWS_DEPS="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
  run cmake --build "$build" -j 2
  run cmake --install "$build"
}

rm -rf "$prefix"
cmake_cross pcre2-*/ pcre2-build \
  -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
  -DPCRE2_SUPPORT_JIT=ON -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF

# HTTP and HTTPS only (plus file:), TLS from Windows' Schannel, zlib from
# Debian's MinGW package.
cmake_cross curl-*/ curl-build \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
  -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
  -DCURL_ZLIB=ON -DZLIB_INCLUDE_DIR=/usr/$triple/include -DZLIB_LIBRARY=/usr/$triple/lib/libz.a \
  -DHTTP_ONLY=ON -DCURL_DISABLE_FILE=OFF -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON \
  -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DBUILD_LIBCURL_DOCS=OFF

cmake_cross /usr/src/googletest gtest-build -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON \
  -Dgtest_disable_pthreads=OFF

cp versions "$prefix/source-versions"
touch "$prefix/.complete"
add_cli11
echo "$prefix"
