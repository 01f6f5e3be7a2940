#!/usr/bin/env bash
# cmake --install into a prefix, as a distribution's package does: the program, its data, the
# launcher and the icon land in their places, and the installed program, started from another
# folder (or through a link in another bin/ folder), plays from share/orvane.
# Usage: install_test.sh CMAKE BUILD_DIR
set -u
source "$(dirname "$0")/../common/temp_folder.sh"
cmake=$1
build=$2
test_folder install
prefix=$TEST_FOLDER/prefix
fail() { echo "FAILED: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" > "$TEST_FOLDER/install.log" 2>&1 || { cat "$TEST_FOLDER/install.log"; fail "cmake --install"; }
for file in bin/orvane share/orvane/resources.dat share/orvane/orvane.ogg share/applications/orvane.desktop \
            share/icons/hicolor/scalable/apps/orvane.svg; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
cmp -s "$build/resources.dat" "$prefix/share/orvane/resources.dat" || fail "the installed archive is not the build's"
# The build's program looks in lib/ beside it first (for a release); the installed one does not.
if readelf -d "$prefix/bin/orvane" | grep -qE 'RUNPATH|RPATH'; then fail "the installed program keeps a run path"; fi
grep -qx 'Exec=orvane' "$prefix/share/applications/orvane.desktop" || fail "the launcher does not start orvane"
grep -qx 'Icon=orvane' "$prefix/share/applications/orvane.desktop" || fail "the launcher names no icon"
desktop-file-validate "$prefix/share/applications/orvane.desktop" || fail "the launcher is not a valid desktop entry"

mkdir -p "$TEST_FOLDER/elsewhere/bin"
ln -s "$prefix/bin/orvane" "$TEST_FOLDER/elsewhere/bin/orvane"
for program in "$prefix/bin/orvane" "$TEST_FOLDER/elsewhere/bin/orvane"; do
  frames=$TEST_FOLDER/elsewhere/frames
  rm -rf "$frames"
  (cd "$TEST_FOLDER/elsewhere" && "$program" --capture frames --size 64x36 --fps 5 --from 1 --to 1.2) \
    > "$TEST_FOLDER/run.log" 2>&1 || { cat "$TEST_FOLDER/run.log"; fail "$program did not play from its prefix"; }
  [ -f "$frames/frame_00000.png" ] || fail "$program wrote no frame"
done
echo "installed into $prefix: the program plays from its data there"
