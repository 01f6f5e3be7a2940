#!/usr/bin/env bash
# Builds everything and plays the demo. Installs its own dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)"
cd build
exec ./orvane "$@"
