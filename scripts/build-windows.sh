#!/usr/bin/env bash
# Cross-builds the Windows version: build-windows/orvane/ then holds orvane.exe beside
# resources.dat and orvane.ogg, the one folder to copy to a Windows machine. The archive and the
# soundtrack are made by the data tools of the Linux build, which this builds first. Also builds
# build-windows/unit_sync.exe, tests the Linux build runs under Wine. Installs its own dependencies
# (mingw-w64 and Wine among them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target archive
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
cmake --build build-windows -j "$(nproc)" --target orvane unit_sync

folder=build-windows/orvane
mkdir -p "$folder"
cp build-windows/orvane.exe build/resources.dat build/orvane.ogg "$folder"/
echo "The Windows version is in $folder (play it here with: cd $folder && wine orvane.exe)"
echo "Its sync-tracker client's tests: wine build-windows/unit_sync.exe"
