# Sourced by the scripts that render: the X display to draw on. Under Xvfb, Mesa's llvmpipe draws
# with its rasteriser threads; the demo keeps the fences those threads signal alive until they are
# done with them (src/gpu/scene_fences.hpp).

# vrun COMMAND...: runs the command on a virtual X display of its own (any number of them at once).
ORVANE_SCRIPTS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
vrun() { bash "$ORVANE_SCRIPTS/own-display.sh" "$@"; }

# xrun COMMAND...: runs the command on the X display, or on a virtual one where none exists.
xrun() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else vrun "$@"; fi
}
