# Sourced by the tests that drive the demo's window with xdotool. demo_window PID: waits for the
# visible window of the demo running as PID, focuses it and sets `window`, and `X`, `Y` (its
# position on the display; a border may put it at -1, taken as 0). Calls `fail` with the reason
# when the demo ends first or no window shows.
demo_window() {
  window=
  for _ in $(seq 1 150); do
    kill -0 "$1" 2>/dev/null || fail "the demo ended before its window showed"
    window=$(xdotool search --onlyvisible --name "^vellumire- orvane\$" 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || fail "no window"
  xdotool windowfocus --sync "$window" 2>/dev/null
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$X" -lt 0 ] && X=0
  [ "$Y" -lt 0 ] && Y=0
  return 0
}
