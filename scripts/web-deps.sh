#!/usr/bin/env bash
# Builds the libraries the browser build links (zlib, libpng, libjpeg-turbo,
# libogg, Tremor, libmpg123) for WebAssembly from Debian's source packages
# (with Debian's patches, security fixes among them) with Debian's emscripten,
# into a cache outside the tree, and prints the prefix they were installed into. The cache folder is named after the versions and flags, so a
# change to either builds afresh; a prefix that is already complete is reused.
#
#   scripts/web-deps.sh            build when missing, print the prefix
#   WASM_DEPS_CACHE=DIR            cache root (default ~/.cache/spattix/wasm-deps)
#
# emscripten's own ports (-sUSE_ZLIB=1 ...) are not used: Debian's emscripten
# ships a frozen cache and would try to download them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
. scripts/web-env.sh

# Source package versions, pinned to the release (the security pool keeps no
# sources for some of the later ones).
ZLIB_SRC="zlib=1:1.2.13.dfsg-1"
PNG_SRC="libpng1.6=1.6.39-2+deb12u5"
JPEG_SRC="libjpeg-turbo=1:2.1.5-2"
OGG_SRC="libogg=1.3.5-3"
TREMOR_SRC="libvorbisidec=1.2.1+git20180316-7"
MPG123_SRC="mpg123=1.31.2-1+deb12u1"
CFLAGS_WASM="-O2"
RECIPE=5 # raise when the way a library is built changes

cache_root="${WASM_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/spattix/wasm-deps}"
key=$(printf '%s\n' "$(emcc --version | head -1)" "$ZLIB_SRC" "$PNG_SRC" "$JPEG_SRC" "$OGG_SRC" \
    "$TREMOR_SRC" "$MPG123_SRC" "$CFLAGS_WASM" "$RECIPE" | sha256sum | cut -c1-12)
prefix="$cache_root/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

log() { echo "web-deps: $*" >&2; }
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# apt-get source needs deb-src entries: the machine's own Debian entries again,
# as sources.
ensure_deb_src() {
  if grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return
  fi
  log "adding deb-src entries for apt-get source"
  local src=/etc/apt/sources.list.d/debian.sources
  [ -f "$src" ] || { log "no $src to copy the Debian entries from"; exit 1; }
  sed 's/^Types:.*/Types: deb-src/' "$src" | $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  $SUDO apt-get update -qq
}

work=$(mktemp -d "${TMPDIR:-/tmp}/wasm-deps.XXXXXX")
trap 'rm -rf "$work"' EXIT
staging="$prefix.partial"
rm -rf "$staging"
mkdir -p "$staging"/{include,lib/pkgconfig}
jobs=$(nproc 2>/dev/null || echo 2)

# Downloads one source package into its own folder, unpacks it with Debian's
# patches applied (where the package has them) and prints the tree.
fetch() {
  local package=$1 dir="$work/src-${1%%=*}"
  mkdir -p "$dir"
  (cd "$dir" && apt-get source -qq --download-only "$package" >/dev/null 2>&1) || \
    (cd "$dir" && apt-get source -qq --download-only "$package" >&2) || true
  local orig
  orig=$(ls "$dir"/*.orig.tar.* 2>/dev/null | head -1)
  [ -n "$orig" ] || { log "could not download the source of $package"; exit 1; }
  mkdir -p "$dir/tree"
  tar -xf "$orig" -C "$dir/tree" --strip-components=1
  local debian
  debian=$(ls "$dir"/*.debian.tar.* 2>/dev/null | head -1)
  if [ -n "$debian" ]; then
    tar -xf "$debian" -C "$dir"
    if [ -f "$dir/debian/patches/series" ]; then
      local patch opts
      while read -r patch opts; do
        case "$patch" in '' | '#'*) continue ;; esac
        # quilt's default strip level, unless the series names one.
        (cd "$dir/tree" && patch -s --forward ${opts:--p1} <"$dir/debian/patches/$patch") >&2 ||
          { log "Debian's patch $patch does not apply to $package"; exit 1; }
      done <"$dir/debian/patches/series"
    fi
  fi
  echo "$dir/tree"
}

# Configures a CMake library; $targets (when set) limits the build to them.
cmake_configure() { # source dir, extra args...
  local src=$1
  shift
  # The toolchain's default emulator flag makes every try_run fail without a
  # word (libogg then finds no 16-bit type, libjpeg a wrong size_t).
  emcmake cmake -S "$src" -B "$src/_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="$CFLAGS_WASM" -DCMAKE_INSTALL_PREFIX="$staging" \
    -DCMAKE_PREFIX_PATH="$staging" -DCMAKE_FIND_ROOT_PATH="$staging" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=$NODE_BIN;--no-experimental-fetch" "$@" >&2
}
cmake_lib() { # source dir, extra args...
  cmake_configure "$@"
  cmake --build "$1/_build" -j "$jobs" >&2
  cmake --install "$1/_build" >&2
}

ensure_deb_src

log "zlib"
src=$(fetch "$ZLIB_SRC")
# zlib's CMake files do not work on Debian's trimmed tarball; its configure does.
(cd "$src" && CFLAGS="$CFLAGS_WASM" emconfigure ./configure --static --prefix="$staging" >&2 &&
  emmake make -j "$jobs" libz.a >&2 && emmake make install >&2)

log "libpng"
src=$(fetch "$PNG_SRC")
cmake_lib "$src" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF \
  -DZLIB_ROOT="$staging" -DZLIB_LIBRARY="$staging/lib/libz.a" -DZLIB_INCLUDE_DIR="$staging/include"

log "libjpeg-turbo"
src=$(fetch "$JPEG_SRC")
# The library alone: its command-line programs and tests are of no use here.
cmake_configure "$src" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
cmake --build "$src/_build" -j "$jobs" --target jpeg-static >&2
cp "$src/_build/libjpeg.a" "$staging/lib/"
cp "$src/jpeglib.h" "$src/jerror.h" "$src/jmorecfg.h" "$src/_build/jconfig.h" "$staging/include/"

log "libogg"
src=$(fetch "$OGG_SRC")
cmake_lib "$src" -DBUILD_SHARED_LIBS=OFF -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF \
  -DCMAKE_INSTALL_LIBDIR=lib

log "Tremor"
src=$(fetch "$TREMOR_SRC")
# No configure script in the original tarball: the decoder's C files compiled
# and archived, the public headers copied.
mkdir -p "$staging/include/tremor" "$src/_build"
for c in mdct block window synthesis info floor1 floor0 vorbisfile res012 mapping0 registry \
  codebook sharedbook; do
  emcc $CFLAGS_WASM -I"$src" -I"$staging/include" -c "$src/$c.c" -o "$src/_build/$c.o"
done
emar rcs "$staging/lib/libvorbisidec.a" "$src"/_build/*.o
cp "$src"/ivorbiscodec.h "$src"/ivorbisfile.h "$src"/config_types.h "$staging/include/tremor/"
cat >"$staging/lib/pkgconfig/vorbisidec.pc" <<EOF
prefix=$prefix
Name: vorbisidec
Description: Tremor, the integer Ogg Vorbis decoder
Version: 1.2.1
Requires: ogg
Libs: -L\${prefix}/lib -lvorbisidec
Cflags: -I\${prefix}/include
EOF

log "libmpg123"
src=$(fetch "$MPG123_SRC")
# Its CMake port, the decoding library alone (no programs, no audio output).
# The port calls check_type_size without including it; the include is added.
echo 'include(CheckTypeSize)' >"$work/mpg123-include.cmake"
cmake_lib "$src/ports/cmake" -DCMAKE_PROJECT_INCLUDE="$work/mpg123-include.cmake" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF -DNETWORK=OFF -DIPV6=OFF \
  -DCMAKE_INSTALL_LIBDIR=lib

# The .pc files name the staging folder; they must name the final one.
for pc in "$staging"/lib/pkgconfig/*.pc "$staging"/share/pkgconfig/*.pc; do
  if [ -f "$pc" ]; then sed -i "s|$staging|$prefix|g" "$pc"; fi
done
rm -rf "$prefix"
mv "$staging" "$prefix"
touch "$prefix/.complete"
log "built into $prefix"
echo "$prefix"
