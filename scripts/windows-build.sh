#!/usr/bin/env bash
# Builds the Windows release, dist/tessaly-<version>-win64.zip: tessaly.exe,
# tessaly-cli.exe and tessaly-sandbox.exe; the DLLs they load (Qt's and the
# MinGW runtime that Qt's DLLs need), found by following each file's import
# table as windeployqt would; the platform and style plugins; Qt's Chinese
# translations (translations/qtbase_zh_CN.qm, the same on every platform); and
# README-windows.txt in GBK with CRLF line ends. Builds the libraries and Qt
# for Windows first where the cache lacks them (Qt takes about an hour on
# two cores). Prints the files of the zip.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=windows-common.sh
. scripts/windows-common.sh
install_packages g++-mingw-w64-x86-64-posix libz-mingw-w64-dev libgtest-dev libcpp-httplib-dev \
  libcli11-dev qt6-base-dev qt6-base-dev-tools qt6-translations-l10n dpkg-dev cmake ninja-build \
  pkg-config

deps=$(./scripts/windows-deps.sh)
qt=$(./scripts/windows-qt.sh)
build=build/windows-release
# Warnings stay warnings here: at -O3 GCC 12 warns falsely inside its own
# string code (-Wrestrict); the test builds keep them errors.
configure_cross_build "$build" Release "$deps" "$qt" -DTESSALY_BUILD_TESTS=OFF -DTESSALY_WERROR=OFF
cmake --build "$build" -j "$(nproc)" --target tessaly tessaly-cli tessaly-sandbox

version=$(project_version)
name=tessaly-$version-win64
stage=$build/$name
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations" dist
cp "$build/src/app/tessaly.exe" "$build/src/cli/tessaly-cli.exe" \
  "$build/sandbox/tessaly-sandbox.exe" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/"

# The DLLs a program or plugin imports, one name a line.
imports() { "$triple-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
mapfile -t folders < <(dll_folders "$qt")
pending=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  for dll in $(imports "$file"); do
    [ -e "$stage/$dll" ] && continue
    for folder in "${folders[@]}"; do
      if [ -f "$folder/$dll" ]; then
        cp "$folder/$dll" "$stage/"
        pending+=("$stage/$dll")
        break
      fi
    done
  done
done

sed "s/{{VERSION}}/$version/" packaging/windows/README-windows.txt | sed 's/$/\r/' |
  iconv -f UTF-8 -t GBK >"$stage/README-windows.txt"

zip=$PWD/dist/$name.zip
rm -f "$zip"
(cd "$build" && cmake -E tar cf "$zip" --format=zip "$name")
echo "$zip:"
(cd "$build" && find "$name" -type f | sort)
