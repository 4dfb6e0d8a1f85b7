#!/usr/bin/env bash
# Builds Ketrilo and runs every test: the whole suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer ({build-dir}-asan), a short
# run of each fuzz target (clang++ with libFuzzer, {build-dir}-fuzz), the
# Windows build under Wine with its packages (scripts/windows.sh,
# {build-dir}-windows) where MinGW-w64 and Wine can be installed, and the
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
# A failed test is run once more before it counts: the window's tests drive a
# real window under Xvfb, whose timing a loaded machine can upset. A test that
# fails twice fails the run; one that failed once shows so above the summary.
retry=(--repeat until-pass:2)
run "ASan/UBSan ($build-asan)" ctest --test-dir "$build-asan" --output-on-failure -j "$jobs" "${retry[@]}"

CXX=clang++-14 cmake -S . -B "$build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKETRILO_FUZZ=ON \
  -DKETRILO_BUILD_TESTS=OFF -DKETRILO_BUILD_DESKTOP=OFF -DKETRILO_BUILD_BENCH=OFF
cmake --build "$build-fuzz" --target ketrilo_fuzzers -j "$jobs"
run "fuzz ($build-fuzz)" ctest --test-dir "$build-fuzz" -L fuzz --output-on-failure -j 3
cat "$build-fuzz"/fuzz/work/*/summary.txt 2>/dev/null || true

# Installed or to be had from the package sources.
windows_installable() {
  local p
  for p in g++-mingw-w64-x86-64-posix wine64 nsis; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      apt-cache show "$p" >/dev/null 2>&1 || return 1
  done
}
if windows_installable; then
  run "Windows ($build-windows)" scripts/windows.sh "$build-windows"
else
  echo "Windows derlemesi atlandı: MinGW-w64 ya da Wine kurulamıyor"
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
if [ ${#failed[@]} -gt 0 ]; then
  echo "Başarısız: ${failed[*]} (ayrıntılar yukarıda)"
fi
ctest --test-dir "$build" --output-on-failure -j "$jobs" "${retry[@]}"
[ ${#failed[@]} -eq 0 ]
