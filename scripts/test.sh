#!/usr/bin/env bash
# Builds Ketrilo and runs every test: the whole suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer ({build-dir}-asan), a short
# run of each fuzz target (clang++ with libFuzzer, {build-dir}-fuzz), and the
# suite itself last, so that its summary ends the output.
# Usage: scripts/test.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
build=${1:-build}
jobs=$(nproc)

failed=()
run() {
  local what=$1
  shift
  "$@" || failed+=("$what")
}

cmake -S . -B "$build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETRILO_SANITIZE=ON
cmake --build "$build-asan" -j "$jobs"
run "ASan/UBSan ($build-asan)" ctest --test-dir "$build-asan" --output-on-failure -j "$jobs"

CXX=clang++-14 cmake -S . -B "$build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETRILO_FUZZ=ON \
  -DKETRILO_BUILD_TESTS=OFF -DKETRILO_BUILD_DESKTOP=OFF -DKETRILO_BUILD_BENCH=OFF
cmake --build "$build-fuzz" --target ketrilo_fuzzers -j "$jobs"
run "fuzz ($build-fuzz)" ctest --test-dir "$build-fuzz" -L fuzz --output-on-failure -j 3
cat "$build-fuzz"/fuzz/work/*/summary.txt 2>/dev/null || true

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Başarısız: ${failed[*]} (ayrıntılar yukarıda)"
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs"
[ ${#failed[@]} -eq 0 ]
