#!/usr/bin/env bash
# Makes ROOT a fresh Debian SUITE (debootstrap, minbase) with only what a desktop has for the demo
# to run: Mesa's GL/EGL driver, GTK 3, the X11 and Wayland client libraries, ALSA and PulseAudio's
# client, and a user "viewer" (uid 4242) to run it as. A root made before with the same packages
# is kept, so only the first run downloads. Exits 77, with ROOT.skipped saying why, where a root
# cannot be made here: not root, no debootstrap, or SUITE not reachable from the mirror.
# Usage: make_root.sh SUITE ROOT
set -u
suite=$1
root=$2
mirror=${ORVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
mkdir -p "$(dirname "$root")"
skip() {
  echo "SKIPPED: no Debian $suite root: $*" | tee "$root.skipped"
  exit 77
}

# Debian 13 renamed two of them for its 64-bit time.
case $suite in
  bookworm) alsa=libasound2 gtk=libgtk-3-0 ;;
  *) alsa=libasound2t64 gtk=libgtk-3-0t64 ;;
esac
packages=(libgl1 libegl1 libgl1-mesa-dri libegl-mesa0 libgbm1 $gtk $alsa libpulse0
          libx11-6 libxext6 libxcursor1 libxi6 libxfixes3 libxrandr2 libxss1 libxkbcommon0
          libwayland-client0 libwayland-cursor0 libwayland-egl1)
want="$suite from $mirror: ${packages[*]}"
if [ -f "$root/.orvane-root" ] && [ "$(cat "$root/.orvane-root")" = "$want" ]; then
  rm -f "$root.skipped"
  echo "kept the Debian $suite root in $root"
  exit 0
fi
[ "$(id -u)" -eq 0 ] || skip "making one needs root (debootstrap, chroot)"
command -v debootstrap > /dev/null || skip "debootstrap is not installed (scripts/install-deps.sh installs it)"

start=$SECONDS
fresh=$root.new
log=$root.log
rm -rf "$fresh"
if ! debootstrap --variant=minbase "$suite" "$fresh" "$mirror" > "$log" 2>&1; then
  rm -rf "$fresh"
  if grep -qE "Failed getting release file|Couldn't download|Release signed by unknown key|No such script" "$log"; then
    skip "debootstrap could not fetch $suite from $mirror ($(grep -m1 -E '^E:' "$log"))"
  fi
  tail -n 20 "$log"
  echo "FAILED: debootstrap of $suite (log: $log)"
  exit 1
fi
# apt, not debootstrap, installs the desktop's libraries: it chooses among alternatives (the D-Bus
# session bus that GTK's settings backend wants). /proc is mounted for this alone.
if ! unshare --mount --fork /bin/sh -c '
    mount -t proc proc "$1/proc" || exit 1
    shift
    DEBIAN_FRONTEND=noninteractive chroot "$0" apt-get install -y --no-install-recommends "$@" &&
      chroot "$0" apt-get clean &&
      chroot "$0" useradd --create-home --uid 4242 --user-group --shell /bin/sh viewer
  ' "$fresh" "$fresh" "${packages[@]}" >> "$log" 2>&1; then
  tail -n 20 "$log"
  echo "FAILED: installing the desktop's libraries into the $suite root (log: $log)"
  exit 1
fi
echo "$want" > "$fresh/.orvane-root"
rm -rf "$root" "$root.skipped"
mv "$fresh" "$root"
echo "made the Debian $suite root in $root in $((SECONDS - start)) s"
