#!/bin/sh
# Runs a command on a private Xvfb display (a Windows program under Wine
# needs one to make windows); exits 77, a skip, when Xvfb is not there.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run yok (scripts/deps.sh windows)"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x800x24" "$@"
