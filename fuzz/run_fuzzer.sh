#!/bin/sh
# Runs one fuzz target for a fixed time over the seed fonts and reports the
# executions. A crash, a hang, a leak or a broken promise fails the run; the
# input that caused it is left in WORK/artifacts/.
# Usage: run_fuzzer.sh FUZZER SECONDS WORK SEED_FOLDER...
set -eu
fuzzer=$1 seconds=$2 work=$3
shift 3

# Seeds: the font files of the seed folders that exist, none longer than the
# longest input the fuzzer makes (KETRILO_FUZZ_MAX_LEN bytes): bigger fonts
# would slow every run.
max_len=${KETRILO_FUZZ_MAX_LEN:-65536}
mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"
rm -f "$work/summary.txt"
rm -f "$work/seeds/"*
for folder in "$@"; do
  [ -d "$folder" ] || continue
  for file in "$folder"/*; do
    [ -f "$file" ] || continue
    case $file in *.md | *.json | *.txt) continue ;; esac
    [ "$(wc -c < "$file")" -le $max_len ] || continue
    cp "$file" "$work/seeds/$(basename "$(dirname "$file")")-$(basename "$file")"
  done
done

log=$work/last-run.log
status=0
"$fuzzer" -max_total_time="$seconds" -max_len=$max_len -timeout=20 -rss_limit_mb=2048 \
  -malloc_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
  "$work/corpus" "$work/seeds" > "$log" 2>&1 || status=$?

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
echo "$(basename "$fuzzer"): ${runs:-?} executions in ${seconds} s, exit status $status" |
  tee "$work/summary.txt"
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  ls -l "$work/artifacts/"
fi
exit "$status"
