#!/usr/bin/env bash
# Builds the game for the browser (WebAssembly, with Debian's emscripten) and
# serves it on 127.0.0.1, with a page that starts it:
#
#   scripts/web.sh                    build, then serve on http://127.0.0.1:8080/
#   scripts/web.sh --port N           another port
#   scripts/web.sh --build-only       build only (the tests do this)
#   scripts/web.sh --data-from DIR    take the game's data from native build DIR
#                                     (default build/release, built when missing)
#
# The libraries below the framework are built once by scripts/web-deps.sh and
# cached outside the tree; the module goes to build/web/ (index.html,
# spattix.js, spattix.wasm, spattix.data).
set -euo pipefail
cd "$(dirname "$0")/.."

port=8080
serve=1
data_dir=build/release
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=$2; shift 2 ;;
    --build-only) serve=0; shift ;;
    --data-from) data_dir=$2; shift 2 ;;
    *) echo "usage: scripts/web.sh [--port N] [--build-only] [--data-from DIR]" >&2; exit 2 ;;
  esac
done

scripts/bootstrap.sh
. scripts/web-env.sh
jobs=$(nproc 2>/dev/null || echo 2)

# The game's data is made by the native assetgen; the browser build packs it.
if [ ! -f "$data_dir/properties/resources.xml" ]; then
  if [ "$data_dir" != build/release ]; then
    echo "No game data in $data_dir (build it first)" >&2
    exit 1
  fi
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$jobs" --target spattix_data
fi
data_dir=$(cd "$data_dir" && pwd)

prefix=$(scripts/web-deps.sh)
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:$prefix/share/pkgconfig"
export PKG_CONFIG_PATH=""
# ccache takes emcc as it is (a rebuild of an unchanged file skips emcc's
# Python start-up and the compiler); the cache sits outside the tree.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake --preset web -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DVELL_WEB_DATA_DIR="$data_dir" "${launcher[@]}" >/dev/null
cmake --build build/web -j "$jobs"

if [ "$serve" = 1 ]; then
  echo "Serving the game on http://127.0.0.1:$port/ (Ctrl+C stops)"
  exec /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory build/web "$port"
fi
