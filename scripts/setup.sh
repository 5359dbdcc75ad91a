#!/usr/bin/env bash
# Installs every Debian package the project needs; quiet and quick when all are present.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # the formatting check
  clang-format
  # window, input, rendering, text
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev fonts-dejavu-core
  # sound
  libopenal-dev libvorbis-dev libogg-dev
  # physics
  libbox2d-dev
  # storage, data, crypto, archives, network
  libsqlite3-dev libsqlitecpp-dev nlohmann-json3-dev libssl-dev libzip-dev libcurl4-openssl-dev
  # particle files (zlib: their embedded textures)
  libpugixml-dev zlib1g-dev
  # local backend
  libcpp-httplib-dev libsodium-dev libre2-dev
  # asset tools (vector drawing; word candidates for the user-name lists)
  libcairo2-dev wordnet-base wamerican
  # tests and benchmarks (xvfb: the window path is tested in a virtual X server)
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
