#!/usr/bin/env bash
# Installs the Debian packages Orvane needs; only what is missing.
# Usage: install-deps.sh [run]   (run: only what building and running the demo needs)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl1.2-dev libsdl-image1.2-dev libglu1-mesa-dev freeglut3-dev libgl1-mesa-dri
  libpng-dev libx11-dev libmeshoptimizer-dev
  xvfb xauth x11-utils x11-xserver-utils
)
# The tests type keys (xdotool) and capture the screen (ImageMagick's import).
if [ "${1:-}" != run ]; then
  packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev python3 xdotool imagemagick)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
