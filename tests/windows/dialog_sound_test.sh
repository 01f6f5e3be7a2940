#!/usr/bin/env bash
# The Windows version's mode dialog driven through its controls, then the demo playing with sound,
# under Wine. Usage: dialog_sound_test.sh WINDOWS_DIR PROBE, with WINEPREFIX naming a prefix of its
# own (this changes its settings).
#
# The prefix runs a Wine virtual desktop: on a bare X server Wine offers one display mode, and
# choosing in a list of one proves nothing; a virtual desktop offers the usual list. Its windows are
# not X windows, so the probe (win32_probe.exe wait-window) finds them, and xdotool types into
# the desktop. Wine's audio goes to ALSA, whose default device here writes what it plays into a
# file (ALSA's "file" plugin over its "null" device): the waveOut output of the program then runs
# as on Windows, with no sound card, and the file shows that sound came.
#
# In the dialog: Tab to the mode list, "8" picks 800x600, Tab to "Windowed" and Space ticks it,
# Return starts. The demo's window must be an 800x600 client area in a frame; the music must reach
# the file; Escape must end the demo with 0.
set -u
source "$(dirname "$0")/../common/temp_folder.sh"
cd "$1" || exit 2
probe=$2
test_folder dialog-sound
work=$TEST_FOLDER
log=$work/log
pid=

mkdir -p "$work/alsa"
cat >"$work/alsa/asoundrc" <<EOF
pcm.!default {
  type file
  slave.pcm "null"
  file "$work/sound.raw"
  format "raw"
}
EOF
export XDG_CONFIG_HOME=$work  # where ALSA looks for a user's configuration

wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null
wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d alsa /f >/dev/null
wineserver -w  # the settings count from the next start

fail() {
  echo "$1"
  cat "$log"
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  wineserver -k 2>/dev/null
  exit 1
}

# The probe's answer, without the carriage return of a Windows line.
wait_window() { wine "$probe" wait-window "$1" | tr -d '\r'; }

# Non-zero bytes in the sound file: the soundtrack was played into it, not only silence.
sound_came() {
  local size
  size=$(stat -c %s "$work/sound.raw" 2>/dev/null) || return 1
  [ "$size" -gt 0 ] && ! cmp -s -n "$size" "$work/sound.raw" /dev/zero
}

wine orvane.exe >"$log" 2>&1 &
pid=$!
dialog=$(wait_window orvane) || fail "no mode dialog"
desktop=$(xdotool search --name 'Wine desktop' | head -1)
[ -n "$desktop" ] || fail "no virtual desktop (dialog: $dialog)"
xdotool windowfocus --sync "$desktop"
for keys in "key Tab Tab Tab" "type 8" "key Tab space" "key Return"; do
  sleep 0.3
  xdotool $keys
done
window=$(wait_window "vellumire- orvane") || fail "no demo window"
[ "$window" = "800x600 framed" ] || fail "the demo's window is $window, expected 800x600 framed"

# Escape is read by the playing demo: wait out the warm-up, and for the first sound.
for _ in $(seq 1 600); do grep -q "warm-up" "$log" && break; sleep 0.2; done
for _ in $(seq 1 300); do sound_came && break; sleep 0.2; done
sound_came || fail "no sound reached the file"
grep -q "no output device" "$log" && fail "the program found no audio device"
xdotool windowfocus --sync "$desktop"
xdotool key Escape
for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && fail "the demo did not end"
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "exit code $code, expected 0"
wineserver -k 2>/dev/null  # its desktop drew on a display that ends with the test
echo "dialog and sound: passed"
