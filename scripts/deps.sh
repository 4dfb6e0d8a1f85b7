#!/usr/bin/env bash
# Installs the Debian packages Ketrilo needs to build, run and test, skipping
# what is installed already. Usage: scripts/deps.sh [build|test|bench|windows]
set -euo pipefail

# zlib for WOFF, Google's woff2 with Brotli for WOFF2.
build_pkgs=(g++ cmake make pkg-config nlohmann-json3-dev libfmt-dev libglib2.0-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev zlib1g-dev libwoff-dev libbrotli-dev)
# The window's layout is tested under two interface fonts (fonts-noto-core,
# fonts-dejavu-core) through a private fontconfig.
test_pkgs=(googletest libgtest-dev libgmock-dev libbenchmark-dev libfreetype-dev
  python3 python3-fonttools python3-pil opentype-sanitizer libharfbuzz-bin
  xvfb xdotool xclip x11-utils libx11-dev webkit2gtk-driver nodejs desktop-file-utils dbus-daemon
  clang-14 libclang-rt-14-dev fonts-noto-core fonts-dejavu-core fontconfig)
# The benchmarks (bench/): Google Benchmark, fontTools and Pillow for the
# scripts, GNU time for peak memory, and the Debian font packages the
# placement and derived-mark figures were measured on (fonts-noto-cjk makes
# the large CFF font; fonts-kaushanscript and fonts-urw-base35 give the script
# faces of the derived-mark picture; the fonts with small capitals, alternates
# and ligatures and HarfBuzz's hb-shape make the feature figures; chromium
# loads converted web fonts for tools/chromium_fonts.py; LibreOffice Writer
# without its GUI, fontconfig's fc-list and poppler's pdffonts and pdftoppm
# check a converted collection's faces in tools/libreoffice_collection.py).
bench_pkgs=(libbenchmark-dev python3 python3-fonttools python3-pil time chromium
  libreoffice-writer-nogui poppler-utils fontconfig
  fonts-dejavu-core fonts-dejavu-extra fonts-noto-core fonts-liberation2 fonts-freefont-ttf
  fonts-lato fonts-crosextra-carlito fonts-crosextra-caladea fonts-open-sans
  fonts-roboto-unhinted fonts-tuffy fonts-noto-cjk fonts-kaushanscript fonts-urw-base35
  fonts-ebgaramond fonts-vollkorn fonts-sil-gentiumplus fonts-sil-charis fonts-noto-extra
  fonts-linuxlibertine libharfbuzz-bin)
# The Windows build (scripts/windows.sh): MinGW-w64, Wine to run it, NSIS and
# zip for the packages, GoogleTest's sources to build with the cross compiler,
# rsvg-convert and icotool to make the programs' icon, pefile to read the
# programs' resources in the checks, zlib for MinGW, and dpkg-dev to unpack
# Debian's brotli and woff2 sources for the cross build (scripts/windows_woff2.sh).
windows_pkgs=(cmake make pkg-config nlohmann-json3-dev libfmt-dev g++ libglib2.0-dev
  g++-mingw-w64-x86-64-posix wine64 nsis zip googletest python3 xvfb xauth xdotool xclip
  librsvg2-bin icoutils python3-pefile libz-mingw-w64-dev dpkg-dev)

case "${1:-build}" in
  windows) wanted=("${windows_pkgs[@]}") ;;
  test) wanted=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
  bench) wanted=("${build_pkgs[@]}" "${bench_pkgs[@]}") ;;
  *) wanted=("${build_pkgs[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Kuruluyor: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
