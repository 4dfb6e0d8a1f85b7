#!/bin/sh
# Runs a Windows program under Wine with the screen set to DPI dots per inch:
# in a Wine prefix of its own (PREFIX, made on first use) whose LogPixels
# says so, on a private Xvfb screen of SCREEN (WIDTHxHEIGHT) pixels. The
# program sees the DPI in KETRILO_TEST_DPI. Exits 77, a skip, when Xvfb is
# not there.
# Usage: at_dpi.sh WINE PREFIX DPI SCREEN PROGRAM [ARG...]
set -eu
wine=$1 prefix=$2 dpi=$3 screen=$4
shift 4
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run yok (scripts/deps.sh windows)"
  exit 77
fi
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d KETRILO_TEST_DPI="$dpi"
unset DISPLAY
wineserver=$(dirname "$wine")/wineserver
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$prefix"
  "$wine" wineboot -i >/dev/null 2>&1
fi
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
# The system's DPI is read when the prefix's processes start.
"$wineserver" -w
status=0
xvfb-run -a -s "-screen 0 ${screen}x24" "$wine" "$@" || status=$?
"$wineserver" -w
exit $status
