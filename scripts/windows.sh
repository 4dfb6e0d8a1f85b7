#!/usr/bin/env bash
# Builds Ketrilo for 64-bit Windows with MinGW-w64, runs the sfnt, turkify and
# bridge suites and the Windows checks under Wine, and makes the packages: a
# per-user installer and a portable zip, the installer checked under Wine too.
# Usage: scripts/windows.sh [build-dir]   (build-windows by default)
# Installs what it needs first (scripts/deps.sh windows). The Wine prefix and
# the Linux ketrilo-cli the Windows one is compared with live in build-dir.
# Where Wine cannot run x86-64 programs (a 64-bit Arm machine) it builds
# everything, checks the programs' resources and makes the packages, and
# says that it ran no Windows test; that is no failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh windows
root=$(pwd)
build=${1:-build-windows}
case $build in /*) ;; *) build=$root/$build ;; esac
jobs=${KETRILO_JOBS:-$(nproc)}
case $(uname -m) in
  x86_64 | amd64) under_wine=1 ;;
  *) under_wine=0 ;;
esac

wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
# No menu entries on the build machine for what is installed in the prefix.
export WINEPREFIX=$build/wine WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
unset DISPLAY # nothing here needs a screen
if [ $under_wine = 1 ] && [ ! -f "$WINEPREFIX/system.reg" ]; then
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

if [ $under_wine = 1 ]; then
  cmake -S . -B "$build/linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETRILO_BUILD_TESTS=OFF \
    -DKETRILO_BUILD_DESKTOP=OFF -DKETRILO_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build/linux" --target ketrilo-cli -j "$jobs"
  linux_cli=$build/linux/app/ketrilo-cli
  discovery=POST_BUILD
else
  # The suites' tests are listed when they run, which they do not here.
  linux_cli=
  discovery=PRE_TEST
fi

# Microsoft's WebView2 SDK at the version packaging/windows/webview2-sdk.proj
# pins, fetched once into the build folder by the .NET client (which checks
# the package's signature). Without it the window program is built without
# its web view, as it says when started.
webview2_version=$(sed -n 's:.*<WebView2Version>\(.*\)</WebView2Version>.*:\1:p' \
  packaging/windows/webview2-sdk.proj)
webview2_fetch=$build/webview2-sdk
webview2_sdk=$webview2_fetch/packages/microsoft.web.webview2/$webview2_version
if [ ! -f "$webview2_sdk/build/native/include/WebView2.h" ] ||
  [ ! -f "$webview2_sdk/build/native/x64/WebView2Loader.dll" ]; then
  mkdir -p "$webview2_fetch"
  cp packaging/windows/webview2-sdk.proj "$webview2_fetch/"
  if ! command -v dotnet >/dev/null; then
    echo "WebView2 SDK alınamadı: dotnet yok; Ketrilo.exe web görünümü olmadan derleniyor"
  elif ! DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 dotnet restore \
    "$webview2_fetch/webview2-sdk.proj" --packages "$webview2_fetch/packages"; then
    echo "WebView2 SDK $webview2_version alınamadı (yukarıda dotnet'in iletisi);" \
      "Ketrilo.exe web görünümü olmadan derleniyor"
  fi
fi
if [ -f "$webview2_sdk/build/native/include/WebView2.h" ] &&
  [ -f "$webview2_sdk/build/native/x64/WebView2Loader.dll" ]; then
  echo "WebView2 SDK $webview2_version: $webview2_sdk"
else
  webview2_sdk=
fi

# WOFF2 needs brotli and woff2 built for Windows; without them the Windows
# programs refuse WOFF2 files and say why.
woff2_prefix=$build/woff2/prefix
if ! scripts/windows_woff2.sh "$woff2_prefix"; then
  woff2_prefix=
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETRILO_BUILD_DESKTOP=ON -DKETRILO_BUILD_BENCH=OFF \
  -DKETRILO_LINUX_CLI="$linux_cli" -DKETRILO_WEBVIEW2_SDK="$webview2_sdk" \
  -DKETRILO_WOFF2_PREFIX="$woff2_prefix" -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=$discovery
cmake --build "$build" -j "$jobs"
if [ $under_wine = 1 ]; then
  # A test is run again once if it fails: Wine's server now and then drops a
  # client under load ("recvmsg: Connection reset by peer").
  run "Windows suites under Wine" ctest --test-dir "$build" --output-on-failure -j "$jobs" \
    --repeat until-pass:2
else
  # Read from the files, no Windows program run; not through CTest, which
  # would list the suites' tests by running them under Wine.
  mapfile -t resources_args <"$build/windows_resources_check.args"
  run "Windows resources" /usr/bin/python3 app/tests/windows/resources_check.py "${resources_args[@]}"
fi

version=$(sed -n 's/^project(Ketrilo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
packages=$build/packages
rm -rf "$packages"
mkdir -p "$packages/stage"
x86_64-w64-mingw32-strip -o "$packages/stage/ketrilo-cli.exe" "$build/app/ketrilo-cli.exe"
x86_64-w64-mingw32-strip -o "$packages/stage/Ketrilo.exe" "$build/app/src/desktop/Ketrilo.exe"
# The SDK's loader, which Ketrilo.exe loads from beside itself (Microsoft
# lets it be redistributed); a build without the SDK has none.
programs=(ketrilo-cli.exe Ketrilo.exe)
nsis_loader=()
loader_check=()
if [ -n "$webview2_sdk" ]; then
  cp "$build/app/src/desktop/WebView2Loader.dll" "$packages/stage/"
  programs+=(WebView2Loader.dll)
  nsis_loader=(-DWEBVIEW2_LOADER)
  loader_check=(--loader "$webview2_sdk/build/native/x64/WebView2Loader.dll")
fi
# The window program's page, as the build put it beside Ketrilo.exe (the
# installer's PAGE_FILES names the same files).
page_files=(index.html style.css logic.js page.js keeping.js installing.js app.js bridge.js
  webview2_shim.js icon.svg placeholder.ttf)
for file in "${page_files[@]}"; do
  cp "$build/app/src/desktop/$file" "$packages/stage/"
done
makensis -V2 -DVERSION="$version" -DBIN="$packages/stage" -DICON="$build/windows/ketrilo.ico" \
  "${nsis_loader[@]}" -DOUTFILE="$packages/Ketrilo-$version-kurulum.exe" packaging/windows/ketrilo.nsi
(cd "$packages/stage" && zip -q -X "../Ketrilo-$version-windows-x64.zip" "${programs[@]}" \
  "${page_files[@]}")
# Debian's Python, which has pefile (scripts/deps.sh windows).
run "Windows zip" /usr/bin/python3 -c '
import sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
missing = [name for name in sys.argv[2:] if name not in names]
if missing:
    print("zip: eksik " + " ".join(missing))
sys.exit(1 if missing else 0)
' "$packages/Ketrilo-$version-windows-x64.zip" "${programs[@]}" "${page_files[@]}"
if [ $under_wine = 1 ]; then
  run "Windows installer under Wine" /usr/bin/python3 app/tests/windows/installer_check.py \
    --wine "$wine" --helper "$build/app/tests/wine_helper.exe" --icon "$build/windows/ketrilo.ico" \
    --version "$version" "${loader_check[@]}" "$packages/Ketrilo-$version-kurulum.exe" \
    testdata/fonts/AtariSmall.ttf
fi
echo "Paketler: $packages/Ketrilo-$version-kurulum.exe, $packages/Ketrilo-$version-windows-x64.zip"
if [ $under_wine = 0 ]; then
  echo "Windows sınaması çalıştırılmadı: bu makinede ($(uname -m)) Wine x86-64 Windows" \
    "programlarını çalıştıramaz; derleme, kaynak denetimi ve paketler yapıldı."
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "Başarısız: ${failed[*]} (ayrıntılar yukarıda)"
  exit 1
fi
