/*
 * Asks SDL for the primary display's modes and size, and OpenGL for the renderer's name.
 * EnumerateAdapters joins the name and the mode list into at most one adapter. The public
 * functions query SDL only once StartVideo has succeeded, and otherwise give an empty list or 0.
 */
#include "platform/display.hpp"

#include <SDL.h>

#include <algorithm>

#include "platform/debugger.hpp"
#include "platform/dialog.hpp"
#include "platform/sdl_events.hpp"

namespace kelv::platform {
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
      // The text belongs to OpenGL, so it is copied before the context is deleted.
      if (const unsigned char* text = getString(GL_RENDERER_NAME)) renderer = reinterpret_cast<const char*>(text);
    }
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context);
  } else {
    DebugOutput((std::string("No OpenGL context: ") + SDL_GetError() + "\n").c_str());
  }
  SDL_DestroyWindow(window);
  return renderer;
}

}  // namespace

std::vector<DisplayMode> GetDisplayModes() {
  if (!StartVideo() || SDL_GetNumVideoDisplays() < 1) return {};
  std::vector<DisplayMode> all, deep;
  // An error gives a negative count: the loop is skipped and the desktop mode below is tried.
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    // A negative size would turn into a huge uint32_t, so such modes are dropped; a negative rate
    // becomes 0 instead.
    if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
    DisplayMode m{uint32_t(mode.w), uint32_t(mode.h), uint32_t(std::max(mode.refresh_rate, 0)), 1};
    all.push_back(m);
    // SDL counts 24 bits for XRGB8888 and 16 for RGB565, so only the first enters deep, while all
    // keeps both as the fallback.
    if (SDL_BITSPERPIXEL(mode.format) >= 24) deep.push_back(m);
  }
  if (all.empty()) {  // a display that lists no modes still has the one it runs in
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0)
      all.push_back({uint32_t(desktop.w), uint32_t(desktop.h), uint32_t(std::max(desktop.refresh_rate, 0)), 1});
  }
  return deep.empty() ? all : deep;
}

std::vector<GraphicsAdapter> EnumerateAdapters() {
  if (!StartVideo()) return {};
  std::string renderer = QueryRenderer();
  if (renderer.empty()) return {};
  std::vector<GraphicsAdapter> adapters;
  GraphicsAdapter adapter;
  adapter.description = renderer;
  adapter.software = IsSoftwareRenderer(renderer);
  adapter.hasOutput = SDL_GetNumVideoDisplays() > 0;
  adapter.modes = GetDisplayModes();
  adapters.push_back(std::move(adapter));
  MoveSoftwareAdaptersBack(adapters);
  return adapters;
}

// An index other than the two screen sizes gives 0, the same as a failure.
int GetSystemMetrics(int index) {
  if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
  SDL_Rect bounds{};
  if (!StartVideo() || SDL_GetDisplayBounds(0, &bounds) != 0) return 0;
  return index == SM_CXSCREEN ? bounds.w : bounds.h;
}

}  // namespace kelv::platform
