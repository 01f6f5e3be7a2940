#!/usr/bin/env bash
# Runs the shell command line COMMAND in the Debian root ROOT (make_root.sh) as its user viewer,
# from /home/viewer, as a viewer starts the demo there: no display, the root's own PATH and
# libraries. /proc and /dev are mounted for this command alone.
# Usage: in_root.sh ROOT COMMAND
set -u
exec unshare --mount --fork /bin/sh -c '
  mount -t proc proc "$0/proc" && mount --rbind /dev "$0/dev" || exit 125
  exec chroot --userspec=4242:4242 "$0" /usr/bin/env -i HOME=/home/viewer PATH=/usr/bin:/bin LANG=C.UTF-8 \
    /bin/sh -c "cd /home/viewer && $1"
' "$1" "$2"
