#!/usr/bin/env bash
# Builds everything with the strict developer preset and runs every test,
# including a replay of each fuzz harness's seed corpus (built with clang) and
# the browser build in headless Chromium (its libraries are built once into a
# cache outside the tree, scripts/web-deps.sh).
# Headless: SDL uses its dummy drivers unless a test starts its own X server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
# Compiles through ccache: its cache lives outside the tree (~/.cache/ccache),
# so a fresh clone on a machine that has built the project before compiles
# only what changed. Paths are taken relative to the clone, so any folder hits.
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
cmake --preset dev -DVELL_FUZZ_BUILD_DIR="$PWD/build/fuzz" \
  -DVELL_WEB_BUILD_DIR="$PWD/build/web" >/dev/null
cmake --build --preset dev -j "$jobs"
# The module packs the game data the dev build has just made.
scripts/web.sh --build-only --data-from build/dev
ctest --preset dev -j "$jobs"
