#!/usr/bin/env bash
# Builds everything and plays the demo. Installs its own dependencies.
#
# With a display: the demo starts with its mode dialog (arguments are passed on, e.g. --mode 1280x720).
# Without one: the demo is captured headless under a virtual display straight into
# captures/orvane.mp4 with its soundtrack (ffmpeg encodes the frames as they are rendered).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target orvane archive

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  cd build
  exec ./orvane "$@"
fi

source scripts/display.sh  # vrun; the virtual display draws with llvmpipe
out="$PWD/captures"
mkdir -p "$out"
echo "No display: capturing the demo headless (640x360, 25 frames per second)."
cd build
vrun ./orvane --capture-video "$out/orvane.mp4" --size 640x360 --fps 25 "$@"
echo "The demo is in $out/orvane.mp4"
