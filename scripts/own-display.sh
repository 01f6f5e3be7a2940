#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and stops the display after it. Xvfb picks a
# display number no other server holds (-displayfd), so any number of these run at once, from one
# checkout or several, without two taking the same number.
# Usage: own-display.sh [--screen WxHxD] COMMAND...
set -u
screen=1280x1024x24
if [ "${1:-}" = "--screen" ]; then screen=$2; shift 2; fi
[ $# -gt 0 ] || { echo "usage: own-display.sh [--screen WxHxD] COMMAND..." >&2; exit 2; }

notes=$(mktemp -d "${TMPDIR:-/tmp}/orvane-display-XXXXXX") || exit 2
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$notes/number" >"$notes/log" 2>&1 &
server=$!
stop() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$notes"
}
# The number is written once the server accepts clients.
for _ in $(seq 1 300); do
  [ -s "$notes/number" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
number=$(head -n 1 "$notes/number" 2>/dev/null)
if [ -z "$number" ]; then
  echo "own-display: Xvfb did not start:" >&2
  cat "$notes/log" >&2
  stop
  exit 1
fi

DISPLAY=":$number" "$@"
status=$?
stop
exit "$status"
