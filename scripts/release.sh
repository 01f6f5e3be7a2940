#!/usr/bin/env bash
# Makes the release, from the commit checked out: in dist/,
#   orvane-VERSION-linux-x86_64.tar.gz  one folder orvane-VERSION: the program, resources.dat, the
#                                       soundtrack, lib/ (two libraries of SDL2's), README.txt and
#                                       the licences of what is compiled in
#   orvane-VERSION-windows-x64.zip      the same folder of the Windows version
#   SHA256SUMS                          the sums of both
# VERSION is the project's (CMakeLists.txt). Builds what it needs (build/, build-windows/) and
# installs its own dependencies. Two runs from the same commit give the same archives: every file
# carries the commit's time, in name order, owned by 0:0.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target orvane archive
bash scripts/build-windows.sh

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
epoch=$(git log -1 --format=%ct)
name=orvane-$version
stage=dist/stage
rm -rf "$stage"
mkdir -p "$stage/linux/$name/lib" "$stage/windows/$name"

# The licence texts of what the programs hold, from the Debian packages they were built from.
licences() {
  mkdir -p "$1/licences"
  cp /usr/share/doc/libstb0/copyright "$1/licences/stb.txt"
  cp /usr/share/doc/libsdl2-2.0-0/copyright "$1/licences/SDL2.txt"
  cp /usr/share/doc/libsamplerate0/copyright "$1/licences/libsamplerate.txt"
  cp /usr/share/doc/libdecor-0-0/copyright "$1/licences/libdecor.txt"
  cp /usr/share/doc/gcc-12-base/copyright "$1/licences/gcc-runtime.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$1/licences/mingw-w64.txt"
}

# README.txt from data/release/README.txt: the version, the commit, and the options as the program
# itself lists them.
commit=$(build/orvane --version | sed -n 's/.*(commit \(.*\))$/\1/p')
readme() {
  local line
  while IFS= read -r line; do
    case "$line" in
      @OPTIONS@) build/orvane --help ;;
      *) line=${line//@VERSION@/$version}; printf '%s\n' "${line//@COMMIT@/$commit}" ;;
    esac
  done < data/release/README.txt
}

linux=$stage/linux/$name
strip -o "$linux/orvane" build/orvane
cp build/resources.dat build/orvane.ogg "$linux/"
# Debian's SDL2 links these two directly; the program looks in lib/ beside it first.
cp -L /usr/lib/x86_64-linux-gnu/libsamplerate.so.0 /usr/lib/x86_64-linux-gnu/libdecor-0.so.0 "$linux/lib/"
readme > "$linux/README.txt"
licences "$linux"

windows=$stage/windows/$name
cp build-windows/orvane/orvane.exe build-windows/orvane/resources.dat build-windows/orvane/orvane.ogg "$windows/"
readme | sed 's/$/\r/' > "$windows/README.txt"  # Windows' line ends
licences "$windows"
for file in "$windows"/licences/*.txt; do sed -i 's/$/\r/' "$file"; done

# Every file and folder the same time, owner and permissions, whatever the checkout and umask.
chmod -R u=rwX,go=rX "$stage"
chmod 755 "$linux/orvane" "$linux"/lib/*.so.* "$windows/orvane.exe"
find "$stage" -exec touch -h -d "@$epoch" {} +

linux_archive=dist/$name-linux-x86_64.tar.gz
windows_archive=dist/$name-windows-x64.zip
rm -f "$linux_archive" "$windows_archive" dist/SHA256SUMS
tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --format=gnu \
  -C "$stage/linux" -cf - "$name" | gzip -n -9 > "$linux_archive"
(cd "$stage/windows" && find "$name" -print | LC_ALL=C sort | TZ=UTC zip -X -9 -q "../../../$windows_archive" -@)
(cd dist && sha256sum "$(basename "$linux_archive")" "$(basename "$windows_archive")" > SHA256SUMS)
rm -rf "$stage"

echo "The release of orvane $version (commit $commit) is in dist/:"
(cd dist && cat SHA256SUMS)
