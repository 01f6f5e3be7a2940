/*
 * Builds the adapter list through SDL: starts video, reads the renderer string from a temporary
 * context, then adds the display modes. A failure to get video, window, context or string ends in
 * an empty list.
 */
#include "gpu/adapters.hpp"

#include <SDL.h>

#include <algorithm>

#include "platform/system/debugger.hpp"
#include "platform/window/sdl_events.hpp"

namespace kelv::gpu {
namespace {

constexpr unsigned GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER
using GetStringFn = const unsigned char* (*)(unsigned);

// The renderer string of a throwaway context on a hidden window; empty when GL is unavailable.
std::string QueryRenderer() {
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window) return {};
  std::string renderer;
  if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
    auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
    if (getString) {
      // Copied while the context still exists, because OpenGL owns the characters.
      if (const unsigned char* text = getString(GL_RENDERER_NAME)) renderer = reinterpret_cast<const char*>(text);
    }
    // The context stops being current before it is deleted, and the window it was made on goes
    // last.
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
  } else {
    platform::DebugOutput((std::string("No OpenGL context: ") + SDL_GetError() + "\n").c_str());
  }
  SDL_DestroyWindow(window);
  return renderer;
}

}  // namespace

std::vector<GraphicsAdapter> EnumerateAdapters() {
  if (!platform::StartVideo()) return {};
  std::string renderer = QueryRenderer();
  // An empty string stands for every way QueryRenderer can fail.
  if (renderer.empty()) return {};
  std::vector<GraphicsAdapter> adapters;
  GraphicsAdapter adapter;
  adapter.description = renderer;
  adapter.software = IsSoftwareRenderer(renderer);
  adapter.hasOutput = SDL_GetNumVideoDisplays() > 0;
  adapter.modes = platform::GetDisplayModes();
  adapters.push_back(std::move(adapter));
  MoveSoftwareAdaptersBack(adapters);
  return adapters;
}

}  // namespace kelv::gpu
