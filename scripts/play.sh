#!/usr/bin/env bash
# Builds everything and plays the demo. Installs its own dependencies.
#
# With a display: the demo starts with its mode dialog (arguments are passed on, e.g. --mode 1280x720).
# Without one: the demo is captured straight into captures/orvane.mp4 with its soundtrack (ffmpeg
# encodes the frames as they are rendered). A capture needs no display server: it renders off
# screen through EGL, on the GPU where its driver offers EGL, else with Mesa's llvmpipe.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target orvane archive

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  cd build
  exec ./orvane "$@"
fi

source scripts/display.sh  # the software rasteriser's setting
unset DISPLAY WAYLAND_DISPLAY  # one named but not answering is no display either
out="$PWD/captures"
mkdir -p "$out"
echo "No display: capturing the demo off screen (640x360, 25 frames per second)."
cd build
./orvane --capture-video "$out/orvane.mp4" --size 640x360 --fps 25 "$@"
echo "The demo is in $out/orvane.mp4"
