# Sourced by the scripts that render: the X display to draw on, and the software rasteriser's
# setting.
#
# Mesa's llvmpipe (what draws under Xvfb and wherever no GPU driver is found) renders here on the
# drawing thread alone. With rasterizer threads, llvmpipe in Mesa 22.3 (Debian 12) can free a
# scene's fence while the thread that finished the scene last is still unlocking it: a write into
# freed memory that later aborts the program with a corrupted heap. It happens rarely, and more
# often under load. One thread is about a third slower and has no such hand-over; other drivers
# ignore the setting.
export LP_NUM_THREADS=0

# vrun COMMAND...: runs the command on a virtual X display of its own.
vrun() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }

# xrun COMMAND...: runs the command on the X display, or on a virtual one where none exists.
xrun() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else vrun "$@"; fi
}
