// The adapter on Windows: the renderer of a throwaway OpenGL context.

#include <string>

#include "gpu/adapters.hpp"
#include "gpu/gl_context.hpp"
#include "gpu/opengl.hpp"
#include "platform/system/debugger.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::gpu {

std::vector<GraphicsAdapter> EnumerateAdapters() {
  std::string problem;
  GlContext* context = CreateGlContext(problem);
  if (!context) {
    platform::DebugOutput(("No OpenGL context: " + problem + "\n").c_str());
    return {};
  }
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  GraphicsAdapter adapter;
  // Copied before DestroyGlContext, as the characters belong to the context. A null string still
  // yields an entry, under the name "OpenGL".
  adapter.description = text ? text : "OpenGL";
  DestroyGlContext(context);
  adapter.software = IsSoftwareRenderer(adapter.description);
  adapter.modes = platform::GetDisplayModes();
  // Having at least one mode counts as having a display, so the modes must be filled in before
  // this line.
  adapter.hasOutput = !adapter.modes.empty();
  std::vector<GraphicsAdapter> adapters{adapter};
  MoveSoftwareAdaptersBack(adapters);
  return adapters;
}

}  // namespace kelv::gpu
