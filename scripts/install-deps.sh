#!/usr/bin/env bash
# Installs everything orvane needs to build, test and play on Debian 12. Idempotent.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
packages=(
  build-essential cmake ninja-build pkg-config git
  clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev googletest
  liblz4-dev libstb-dev libfreetype-dev fonts-dejavu-core
  libsdl2-dev libgtk-3-dev libepoxy-dev libsndfile1-dev libimgui-dev
  glslang-tools glslang-dev spirv-cross libspirv-cross-c-shared-dev
  libgl1-mesa-dri libegl-mesa0 mesa-utils xvfb xauth xdotool x11-utils time ffmpeg
  g++-mingw-w64-x86-64-posix wine wine64 fonts-wine
  zip unzip debootstrap desktop-file-utils
  libgl1 libxrandr2 libxi6 libxcursor1 libxcomposite1 libxinerama1 libxrender1 libxfixes3 libxxf86vm1
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
