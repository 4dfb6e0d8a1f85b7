#!/usr/bin/env bash
# Builds the desktop program and opens its window. Usage: scripts/run.sh [build-dir]
# Installs the build packages it needs first (scripts/deps.sh build). The
# build folder is its own (build-run by default), configured without the
# tests, so that scripts/test.sh's build keeps its settings.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
build=${1:-build-run}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKETRILO_BUILD_TESTS=OFF -DKETRILO_BUILD_BENCH=OFF -DKETRILO_BUILD_DESKTOP=ON
cmake --build "$build" --target ketrilo -j "$(nproc)"
exec "$build/app/src/desktop/ketrilo"
