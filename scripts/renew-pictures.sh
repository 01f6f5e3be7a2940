#!/usr/bin/env bash
# Renews the pictures the repository keeps: the capture tests' references in tests/golden (each test
# rewrites the frames it compares) and the README's frame of each effect in docs/frames. Needs a
# build in build/ and an X display (a virtual one is started where none exists).
#
# Look at every picture this writes before committing it; tests/golden/README.md says why.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/display.sh
cmake --build build --target orvane archive e2e_tests

ORVANE_UPDATE_GOLDEN=1 xrun ctest --test-dir build --output-on-failure -R 'Capture\.'

# One moment of each effect at 480x270, captured at 30 frames a second from the effect's start, so
# it has run as in playback (the split's tubes, for one, grow a ring a frame): effect, start and
# moment in seconds of demo time.
moments=(intro:0:9 landscape:20:30 plexus:48:60 tunnel:80:86 split:104:112 credits:132:140)
frames="$(mktemp -d)"
trap 'rm -rf "$frames"' EXIT
for moment in "${moments[@]}"; do
  IFS=: read -r effect from at <<<"$moment"
  rm -rf "${frames:?}"/*
  (cd build && xrun ./orvane --capture "$frames" --size 480x270 --fps 30 --from "$from" --to "$at" >/dev/null 2>&1)
  last="$(ls "$frames"/frame_*.png | tail -n 1)"
  cp "$last" "docs/frames/$effect.png"
  echo "docs/frames/$effect.png: $effect at $at s"
done
