# Sourced by the scripts that render: the X display to draw on. Under Xvfb, Mesa's llvmpipe draws
# with its rasteriser threads; the demo keeps the fences those threads signal alive until they are
# done with them (src/gpu/scene_fences.hpp).

# vrun COMMAND...: runs the command on a virtual X display of its own.
vrun() { xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$@"; }

# xrun COMMAND...: runs the command on the X display, or on a virtual one where none exists.
xrun() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else vrun "$@"; fi
}
