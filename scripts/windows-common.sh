# Shared by the scripts that build Windows libraries from Debian's source
# packages: the cache folder, a logged step runner and the source fetcher.
# Sourced, not run.

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
triple=x86_64-w64-mingw32
cache=${XDG_CACHE_HOME:-$HOME/.cache}/tessaly-windows
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

# Installs those of the given Debian packages that are missing.
install_packages() {
  local missing=() package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

version_of() { dpkg-query -W -f='${Version}' "$1"; }
# A version text as a folder name part.
folder_safe() { local text=$1; echo "${text//[:+~]/.}"; }

# Runs a step with its output in $log; on failure names the step and the log.
run() { "$@" >>"$log" 2>&1 || { echo "$(basename "$0"): failed: $* (see $log)" >&2; exit 1; }; }

# apt-get source needs deb-src entries; they mirror the binary entries.
ensure_deb_src() {
  local probe=$1 src_list=/etc/apt/sources.list.d/tessaly-deb-src.sources
  apt-cache showsrc "$probe" 2>/dev/null | grep -q '^Version:' && return
  if [ ! -f "$src_list" ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${sudo_cmd[@]}" tee "$src_list" >/dev/null
  fi
  run "${sudo_cmd[@]}" apt-get update -qq
}

# Unpacks the newest source version of a package the mirror serves into the
# current folder and records it in ./versions.
fetch_source() {
  local name=$1 version
  for version in $(apt-cache showsrc "$name" | awk '/^Version:/ {print $2}' | sort -urV); do
    if apt-get source -qq --only-source "$name=$version" >>"$log" 2>&1; then
      echo "$name $version" >>versions
      return
    fi
  done
  echo "$(basename "$0"): no source of $name could be fetched (see $log)" >&2
  exit 1
}

# Where scripts/windows-qt.sh installs Qt for Windows, named after the Qt
# version (that of Debian's host tools, which must match) and the compiler's.
qt_prefix() {
  echo "$cache/$(folder_safe "qt-$(version_of qt6-base-dev-tools)_gcc-$("$triple-g++-posix" -dumpversion)")"
}

# The folders of the DLLs the programs load that Windows does not bring:
# Qt's (prefix $1) and MinGW's runtime, one a line.
dll_folders() {
  echo "$1/bin"
  dirname "$("$triple-g++-posix" -print-libgcc-file-name)"
  echo "/usr/$triple/lib"
}

# Wine's programs; Debian's wine64 package may leave them out of PATH.
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

# The version CMakeLists.txt gives the project.
project_version() { sed -n 's/^project(tessaly VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt"; }

# A path as Wine's programs see it: drive Z: is the Unix root.
windows_path() { local path=$1; echo "Z:${path//\//\\}"; }

# Configures a cross build of the repository in folder $1, build type $2,
# on the libraries of prefix $3 and, when $4 names a Qt prefix, with the
# desktop program. Further arguments go to CMake.
configure_cross_build() {
  local build=$1 type=$2 deps=$3 qt=$4
  shift 4
  local options=(-DTESSALY_BUILD_GUI=OFF)
  if [ -n "$qt" ]; then
    options=(-DTESSALY_BUILD_GUI=ON -DTESSALY_WINDOWS_QT="$qt" -DQT_HOST_PATH=/usr
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
  fi
  local httplib_pc
  httplib_pc=$cache/httplib-$(folder_safe "$(version_of libcpp-httplib-dev)")/lib/pkgconfig
  PKG_CONFIG_LIBDIR=$deps/lib/pkgconfig:$httplib_pc PKG_CONFIG_PATH='' \
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DTESSALY_WINDOWS_DEPS="$deps" \
    -DTESSALY_WERROR=ON "${options[@]}" "$@" >/dev/null
}
