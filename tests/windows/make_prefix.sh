#!/usr/bin/env bash
# Makes the Wine prefix named by WINEPREFIX. Wine 8's first start in a new prefix has been seen to
# die at once ("could not load kernel32.dll, status c0000135"), leaving a half-made folder; the
# folder is then removed and the start tried once more.
set -uo pipefail
for attempt in 1 2; do
  if wineboot --init; then exit 0; fi
  echo "make_prefix: wineboot failed in $WINEPREFIX (attempt $attempt)" >&2
  rm -rf "$WINEPREFIX"
done
exit 1
