#!/usr/bin/env bash
# Brotli and woff2 for the Windows build: Debian's own sources of the
# packages the Linux build links (libbrotli-dev, libwoff-dev), fetched by
# apt-get source with a source list of this script's own (the system's apt
# configuration is left alone; apt checks every file against Debian's signed
# index), and built as static libraries with the MinGW-w64 cross compiler.
# Usage: scripts/windows_woff2.sh PREFIX
# Leaves include/ and lib/ in PREFIX; exits 1 when the sources cannot be
# had, and the Windows build then refuses WOFF2 files with the reason.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
prefix=$1
jobs=${KETRILO_JOBS:-$(nproc)}
if [ -f "$prefix/lib/libwoff2dec.a" ]; then
  exit 0
fi
work=$(dirname "$prefix")/woff2-sources
rm -rf "$work"
mkdir -p "$work/lists/partial" "$prefix/include" "$prefix/lib"
cd "$work"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" >sources.list
apt_options=(-o Dir::Etc::sourcelist="$work/sources.list" -o Dir::Etc::sourceparts=-
  -o Dir::State::Lists="$work/lists" -o APT::Sandbox::User=root)
if ! timeout 120 apt-get "${apt_options[@]}" update -qq ||
  ! timeout 300 apt-get "${apt_options[@]}" source --download-only -qq brotli woff2; then
  echo "WOFF2: Debian's brotli and woff2 sources could not be fetched; WOFF2 stays refused on Windows" >&2
  exit 1
fi
dpkg-source -q -x brotli_*.dsc brotli
dpkg-source -q -x woff2_*.dsc woff2

toolchain=$root/cmake/mingw-w64.cmake
cmake -S brotli -B brotli-build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=OFF -DBROTLI_DISABLE_TESTS=ON >/dev/null
cmake --build brotli-build -j "$jobs" --target brotlicommon-static brotlidec-static brotlienc-static >/dev/null
cp -r brotli/c/include/brotli "$prefix/include/"
for part in common dec enc; do
  cp "brotli-build/libbrotli$part-static.a" "$prefix/lib/libbrotli$part.a"
done

# NOISY_LOGGING off: the library would print a line for every font it
# compresses.
cmake -S woff2 -B woff2-build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_SHARED_LIBS=OFF -DNOISY_LOGGING=OFF \
  -DBROTLIDEC_INCLUDE_DIRS="$prefix/include" -DBROTLIENC_INCLUDE_DIRS="$prefix/include" \
  -DBROTLIDEC_LIBRARIES="$prefix/lib/libbrotlidec.a;$prefix/lib/libbrotlicommon.a" \
  -DBROTLIENC_LIBRARIES="$prefix/lib/libbrotlienc.a;$prefix/lib/libbrotlicommon.a" >/dev/null
cmake --build woff2-build -j "$jobs" --target woff2common woff2dec woff2enc >/dev/null
cp -r woff2/include/woff2 "$prefix/include/"
cp woff2-build/libwoff2common.a woff2-build/libwoff2dec.a woff2-build/libwoff2enc.a "$prefix/lib/"
mkdir -p "$prefix/licenses"
cp brotli/LICENSE "$prefix/licenses/brotli.txt"
cp woff2/LICENSE "$prefix/licenses/woff2.txt"
echo "WOFF2: brotli and woff2 built for Windows in $prefix"
