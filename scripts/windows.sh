#!/usr/bin/env bash
# Builds Ketrilo for 64-bit Windows with MinGW-w64, runs the sfnt, turkify and
# bridge suites and the Windows checks under Wine, and makes the packages: a
# per-user installer and a portable zip, the installer checked under Wine too.
# Usage: scripts/windows.sh [build-dir]   (build-windows by default)
# Installs what it needs first (scripts/deps.sh windows). The Wine prefix and
# the Linux ketrilo-cli the Windows one is compared with live in build-dir.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh windows
root=$(pwd)
build=${1:-build-windows}
case $build in /*) ;; *) build=$root/$build ;; esac
jobs=${KETRILO_JOBS:-$(nproc)}

wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
# No menu entries on the build machine for what is installed in the prefix.
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
unset DISPLAY # nothing here needs a screen
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1
  "$(dirname "$wine")/wineserver" -w
fi

failed=()
run() {
  local what=$1
  shift
  "$@" || failed+=("$what")
}

cmake -S . -B "$build/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETRILO_BUILD_TESTS=OFF \
  -DKETRILO_BUILD_DESKTOP=OFF -DKETRILO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build/linux" --target ketrilo-cli -j "$jobs"

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETRILO_BUILD_DESKTOP=ON -DKETRILO_BUILD_BENCH=OFF \
  -DKETRILO_LINUX_CLI="$build/linux/app/ketrilo-cli"
cmake --build "$build" -j "$jobs"
# A test is run again once if it fails: Wine's server now and then drops a
# client under load ("recvmsg: Connection reset by peer").
run "Windows suites under Wine" ctest --test-dir "$build" --output-on-failure -j "$jobs" --repeat until-pass:2

version=$(sed -n 's/^project(Ketrilo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packages=$build/packages
rm -rf "$packages"
mkdir -p "$packages/stage"
x86_64-w64-mingw32-strip -o "$packages/stage/ketrilo-cli.exe" "$build/app/ketrilo-cli.exe"
x86_64-w64-mingw32-strip -o "$packages/stage/Ketrilo.exe" "$build/app/src/desktop/Ketrilo.exe"
# The window program's page, as the build put it beside Ketrilo.exe (the
# installer's PAGE_FILES names the same files).
page_files=(index.html style.css logic.js page.js keeping.js installing.js app.js bridge.js
  webview2_shim.js icon.svg placeholder.ttf)
for file in "${page_files[@]}"; do
  cp "$build/app/src/desktop/$file" "$packages/stage/"
done
makensis -V2 -DVERSION="$version" -DBIN="$packages/stage" -DICON="$build/windows/ketrilo.ico" \
  -DOUTFILE="$packages/Ketrilo-$version-kurulum.exe" packaging/windows/ketrilo.nsi
(cd "$packages/stage" && zip -q -X "../Ketrilo-$version-windows-x64.zip" ketrilo-cli.exe Ketrilo.exe \
  "${page_files[@]}")
# Debian's Python, which has pefile (scripts/deps.sh windows).
run "Windows installer under Wine" /usr/bin/python3 app/tests/windows/installer_check.py \
  --wine "$wine" --helper "$build/app/tests/wine_helper.exe" --icon "$build/windows/ketrilo.ico" \
  --version "$version" "$packages/Ketrilo-$version-kurulum.exe" testdata/fonts/AtariSmall.ttf
echo "Paketler: $packages/Ketrilo-$version-kurulum.exe, $packages/Ketrilo-$version-windows-x64.zip"

if [ ${#failed[@]} -gt 0 ]; then
  echo "Başarısız: ${failed[*]} (ayrıntılar yukarıda)"
  exit 1
fi
