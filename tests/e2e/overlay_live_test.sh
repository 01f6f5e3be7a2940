#!/usr/bin/env bash
# The overlay's Camera and Values panels under --live, driven with xdotool on a display of its own,
# over a copy of the checkout's sources: Copy in the Camera panel writes the camera's settings text
# to the log; a drag on the intro's first value and Save write the new value into 10_intro.bb,
# changing that value's text alone, and live tuning reloads the blackboard from it.
# Usage: overlay_live_test.sh BUILD_DIR SOURCE_DIR
set -u
source "$(dirname "$0")/../common/temp_folder.sh"
source "$(dirname "$0")/demo_window.sh"
build=$1 sources=$2
test_folder overlay-live
log=$TEST_FOLDER/log
mkdir -p "$TEST_FOLDER/live"
cp -r "$sources/data/blackboard" "$sources/data/shaders" "$TEST_FOLDER/live/" || exit 2
part=$TEST_FOLDER/live/blackboard/10_intro.bb
cp "$part" "$TEST_FOLDER/10_intro.before"
cd "$build" || exit 2
width=640 height=360

./orvane --mode ${width}x${height} --windowed --live "$TEST_FOLDER/live" >"$log" 2>&1 &
pid=$!
stop() { kill -9 "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
picture() {
  ffmpeg -loglevel error -y -f x11grab -video_size ${width}x${height} -i "$DISPLAY+$X,$Y" -frames:v 1 \
    "$TEST_FOLDER/$1.png"
}
fail() { echo "$1"; picture failed; stop; cat "$log"; exit 1; }

demo_window "$pid"
for _ in $(seq 1 600); do grep -q "warm-up" "$log" && break; sleep 0.2; done

key() { xdotool key --clearmodifiers "$1"; sleep 1; }
click() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.4; xdotool click 1; sleep 1; }
# The right column's panels stand one title bar (22 pixels) apart, 380 wide; each opens and closes
# with the arrow at the left of its title.
column=$((width - 380))
arrow() { click $((column + 10)) $((22 * $1 + 11)); }

sleep 1
key space  # paused: the panels show one moment
key Tab
arrow 3    # Camera
click $((column + 30)) 190  # Copy, under the title, its line and four of position and axes
grep -q "overlay: intro's camera: camera: { pos: " "$log" || fail "Copy wrote no camera settings to the log"
arrow 3
arrow 1    # Values: the filter, Save, then the intro's values by name, newText0Pos first
xdotool mousemove --window "$window" $((column + 120)) 104
sleep 0.4
xdotool mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove_relative -- 10 0; sleep 0.1; done
xdotool mouseup 1
sleep 1
click $((column + 25)) 80  # Save
for _ in $(seq 1 50); do grep -q "overlay: saved" "$log" && break; sleep 0.2; done
grep -q "overlay: saved 1$" "$log" || fail "Save did not save the one edited value"
for _ in $(seq 1 50); do grep -q "live: reloaded 10_intro.bb" "$log" && break; sleep 0.2; done
grep -q "live: reloaded 10_intro.bb$" "$log" || fail "live tuning did not reload the saved part"

# Only the value's text changed, and it is a new number.
diff "$TEST_FOLDER/10_intro.before" "$part" >"$TEST_FOLDER/diff"
[ "$(grep -c '^[<>]' "$TEST_FOLDER/diff")" = 2 ] || fail "Save changed more than one line: $(cat "$TEST_FOLDER/diff")"
grep -q '^<   float newText0Pos = -0.5;$' "$TEST_FOLDER/diff" || fail "the changed line is not newText0Pos: $(cat "$TEST_FOLDER/diff")"
grep -Eq '^>   float newText0Pos = -?[0-9.]+;$' "$TEST_FOLDER/diff" || fail "the saved line is not a value: $(cat "$TEST_FOLDER/diff")"
cmp -s <(grep -v newText0Pos "$TEST_FOLDER/10_intro.before") <(grep -v newText0Pos "$part") ||
  fail "Save changed other bytes of the part"
echo "saved:$(grep "^>" "$TEST_FOLDER/diff" | cut -c2-)"
key Escape
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "Escape did not end the demo"
wait "$pid" || fail "the demo failed"
exit 0
