#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the game and the tests need, when
# they are missing. Runs apt-get as root, or through sudo otherwise.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git ccache
  libsdl2-dev
  libpng-dev zlib1g-dev libjpeg62-turbo-dev
  libvorbisidec-dev libogg-dev libopenmpt-dev libmpg123-dev
  libfontconfig-dev libfreetype-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev libdw-dev
  clang libclang-rt-14-dev
  xvfb xauth openbox xdotool libx11-dev libxss-dev
  appstream desktop-file-utils groff-base file
  emscripten chromium python3-websocket
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
