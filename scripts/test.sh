#!/usr/bin/env bash
# Builds everything with the strict developer preset and runs every test.
# Headless: SDL uses its dummy drivers unless a test starts its own X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
ctest --preset dev -j "$jobs"
