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
# Dear ImGui for Windows: the same version Linux links (Debian's libimgui-dev), from Debian's source
# package, fetched through a source list of the build's own so the machine's apt setup is untouched.
imgui_version=$(dpkg-query -W -f='${source:Version}' libimgui-dev)
apt_dir=$PWD/build-windows/apt
imgui_dir=$apt_dir/source/imgui-${imgui_version%%-*}
if [ ! -f "$imgui_dir/imgui.h" ]; then
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/source"
  echo "deb-src http://deb.debian.org/debian bookworm main" >"$apt_dir/sources.list"
  apt_options=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=-
               -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
  apt-get "${apt_options[@]}" update
  (cd "$apt_dir/source" && apt-get "${apt_options[@]}" source "imgui=$imgui_version")
fi
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DORVANE_IMGUI_DIR="$imgui_dir"
cmake --build build-windows -j "$(nproc)" --target orvane unit_sync

folder=build-windows/orvane
mkdir -p "$folder"
cp build-windows/orvane.exe build/resources.dat build/orvane.ogg "$folder"/
echo "The Windows version is in $folder (play it here with: cd $folder && wine orvane.exe)"
echo "Its sync-tracker client's tests: wine build-windows/unit_sync.exe"
