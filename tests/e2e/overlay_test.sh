#!/usr/bin/env bash
# The maker's overlay driven as a person drives it, on an X display of its own, with xdotool: with
# the demo paused, Tab shows the overlay (the window's bottom strip changes), a click in the middle
# of the timeline takes the demo to about the middle of its length (the timing report's
# demo_time_s), and Tab hides it again (the strip is as it was before).
# Usage: overlay_test.sh DIR [PROGRAM...]: PROGRAM (./orvane by default) runs in DIR; the Windows
# build runs as "wine orvane.exe", with WINEPREFIX naming a prefix of its own.
set -u
source "$(dirname "$0")/../common/temp_folder.sh"
source "$(dirname "$0")/demo_window.sh"
cd "$1" || exit 2
shift
program=("$@")
[ ${#program[@]} -gt 0 ] || program=(./orvane)
test_folder overlay
log=$TEST_FOLDER/log
stats=$TEST_FOLDER/stats.csv
width=640 height=360 length=160
# A display of its own: Wine left from an earlier test drew on a display now gone.
if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null; fi

"${program[@]}" --mode ${width}x${height} --windowed --stats "$stats" >"$log" 2>&1 &
pid=$!
# Under Wine the program is not the process started here, so the whole prefix goes down with it.
stop() {
  kill -9 "$pid" 2>/dev/null
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null; fi
  wait "$pid" 2>/dev/null
}
fail() { echo "$1"; stop; cat "$log"; exit 1; }

demo_window "$pid"

# The bottom 40 rows of the window as raw RGB bytes.
strip() {
  ffmpeg -loglevel error -y -f x11grab -video_size ${width}x40 -i "$DISPLAY+$X,$((Y + height - 40))" \
    -frames:v 1 -f rawvideo -pix_fmt rgb24 "$TEST_FOLDER/$1.rgb" || fail "no picture of the window"
}
key() { xdotool key --clearmodifiers "$1"; sleep 0.5; }
last_time() { tail -n 1 "$stats" | cut -d, -f2; }
# Waits (a loaded machine draws slowly) until the strip differs from the one named, into $1.
strip_unlike() {
  for _ in $(seq 1 40); do
    strip "$1"
    cmp -s "$TEST_FOLDER/$1.rgb" "$TEST_FOLDER/$2.rgb" || return 0
    sleep 0.5
  done
  return 1
}
# The keys reach the playing demo once its warm-up is done.
for _ in $(seq 1 600); do grep -q "warm-up" "$log" && break; sleep 0.2; done
grep -q "warm-up" "$log" || fail "the demo never finished its warm-up"

key space  # paused, every frame is the same picture
sleep 1
strip hidden
key Tab
strip_unlike shown hidden || fail "Tab left the bottom strip as it was"
xdotool mousemove --window "$window" $((width / 2)) $((height - 20))
sleep 0.5
xdotool click 1
in_middle() { awk -v t="$1" -v l=$length 'BEGIN { exit !(t > l * 0.45 && t < l * 0.55) }'; }
for _ in $(seq 1 60); do
  now=$(last_time)
  in_middle "$now" && break
  sleep 0.5
done
in_middle "$now" || fail "after a click in the middle of the timeline the demo is at $now s, not about $((length / 2)) s"
strip shown_now
key Tab
strip_unlike hidden_again shown_now || fail "Tab did not hide the overlay"
xdotool mousemove --window "$window" 10 10  # the pointer off the strip, as before
sleep 0.5
# Hidden again: a frame of the paused demo at the new time has no overlay; a second Tab shows it.
key Tab
strip_unlike shown_again hidden_again || fail "the second Tab did not hide the overlay"
grep -q "overlay: hidden" "$log" || fail "the log does not say the overlay was hidden"
key Escape
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "Escape did not end the demo"
wait "$pid" || fail "the demo failed"
if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null; fi
exit 0
