#!/usr/bin/env bash
# Builds everything with the strict developer preset and runs every test,
# including a replay of each fuzz harness's seed corpus (built with clang) and
# the browser build's tests in headless Chromium.
# Headless: SDL uses its dummy drivers unless a test starts its own X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
cmake --preset dev -DVELL_FUZZ_BUILD_DIR="$PWD/build/fuzz" -DVELL_WEB_BUILD_DIR="$PWD/build/web" >/dev/null
cmake --build --preset dev -j "$jobs"
# The browser build with the developer build's game data; its tests run in
# headless Chromium under CTest.
scripts/web.sh --build-only --data-from build/dev
ctest --preset dev -j "$jobs"
