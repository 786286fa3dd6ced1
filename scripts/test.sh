#!/usr/bin/env bash
# Builds everything with the strict developer preset and runs every test,
# including a replay of each fuzz harness's seed corpus (built with clang).
# Headless: SDL uses its dummy drivers unless a test starts its own X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
cmake --preset dev -DVELL_FUZZ_BUILD_DIR="$PWD/build/fuzz" >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"
