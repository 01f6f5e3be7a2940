#!/usr/bin/env bash
# Runs a test program on the current X display, or on a virtual one of its own when there is none.
if [ -n "${DISPLAY:-}" ]; then exec "$@"; fi
exec "$(dirname "$0")/../../scripts/own-display.sh" "$@"
