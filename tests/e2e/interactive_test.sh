#!/usr/bin/env bash
# The demo driven as a person drives it, on an X display, with xdotool:
#   dialog-return  started without arguments, Return in the mode dialog starts the demo playing
#   dialog-escape  Escape in the mode dialog declines: exit 1 with the start-up failure report
#   window-escape  --mode 320x180 --windowed opens the window; Escape quits it: exit 0
# Usage: interactive_test.sh DIR CASE [PROGRAM...]: PROGRAM (./orvane by default) runs in DIR; the
# Windows build runs as "wine orvane.exe", with WINEPREFIX naming a prefix of its own.
set -u
source "$(dirname "$0")/../common/temp_folder.sh"
cd "$1" || exit 2
case_name=$2
shift 2
program=("$@")
[ ${#program[@]} -gt 0 ] || program=(./orvane)
test_folder "interactive-$case_name"
log=$TEST_FOLDER/log
# Each case has a display of its own: Wine left from an earlier case drew on a display now gone.
if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null; fi

# Ends the demo at once: under Wine the program is not the process started here, so the whole
# prefix goes down with it.
stop() {
  kill -9 "$1" 2>/dev/null
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null; fi
  wait "$1" 2>/dev/null
}

# Waits for a visible window titled exactly $1 and prints its id.
find_window() {
  for _ in $(seq 1 150); do
    [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null && return 1
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.2
  done
  return 1
}

press() {  # press WINDOW KEY
  xdotool windowfocus --sync "$1" 2>/dev/null
  sleep 0.3
  xdotool key --clearmodifiers "$2"
}

finish() {  # finish PID EXPECTED_EXIT
  for _ in $(seq 1 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$1" 2>/dev/null; then stop "$1"; echo "the demo did not end"; cat "$log"; exit 1; fi
  wait "$1"
  code=$?
  if [ "$code" != "$2" ]; then echo "exit code $code, expected $2"; cat "$log"; exit 1; fi
}

case "$case_name" in
  dialog-return)
    "${program[@]}" >"$log" 2>&1 &
    pid=$!
    dialog=$(find_window orvane) || { echo "no mode dialog"; stop $pid; exit 1; }
    press "$dialog" Return
    # The demo now starts full screen at the widest mode and plays; Escape on its window is the
    # window-escape case, so here it is enough that the device came up and the demo is running.
    for _ in $(seq 1 150); do grep -q "Using adapter" "$log" && break; sleep 0.2; done
    sleep 2
    grep -q "Using adapter" "$log" || { echo "the device was never made"; cat "$log"; stop $pid; exit 1; }
    kill -0 $pid 2>/dev/null || { wait $pid; echo "the demo ended at once (exit $?)"; cat "$log"; exit 1; }
    stop $pid
    ;;
  dialog-escape)
    "${program[@]}" >"$log" 2>&1 &
    pid=$!
    dialog=$(find_window orvane) || { echo "no mode dialog"; stop $pid; exit 1; }
    press "$dialog" Escape
    finish $pid 1
    grep -q "INIT FAILURES" "$log" || { echo "no failure report"; cat "$log"; exit 1; }
    ;;
  window-escape)
    "${program[@]}" --mode 320x180 --windowed >"$log" 2>&1 &
    pid=$!
    window=$(find_window "vellumire- orvane") || { echo "no demo window"; cat "$log"; stop $pid; exit 1; }
    size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
    [ "$size" = "320x180" ] || { echo "window is $size, expected 320x180"; stop $pid; exit 1; }
    # Escape is read by the playing demo: wait out the warm-up, which a loaded machine can make long.
    for _ in $(seq 1 600); do grep -q "warm-up" "$log" && break; sleep 0.2; done
    press "$window" Escape
    finish $pid 0
    ;;
  *) echo "unknown case $case_name"; exit 2 ;;
esac
if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null; fi
echo "$case_name: passed"
