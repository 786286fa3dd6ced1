#!/usr/bin/env bash
# Builds the game in release mode and starts it. Extra arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset release >/dev/null
cmake --build --preset release --target spattix
exec build/release/spattix "$@"
