#include "platform/window/display.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "platform/window/sdl_events.hpp"

namespace kelv::platform {

std::vector<DisplayMode> GetDisplayModes() {
  if (!StartVideo() || SDL_GetNumVideoDisplays() < 1) return {};
  std::vector<DisplayMode> all, deep;
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0) continue;
    DisplayMode m{uint32_t(mode.w), uint32_t(mode.h), uint32_t(std::max(mode.refresh_rate, 0)), 1};
    all.push_back(m);
    if (SDL_BITSPERPIXEL(mode.format) >= 24) deep.push_back(m);
  }
  if (all.empty()) {  // a display that lists no modes still has the one it runs in
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0)
      all.push_back({uint32_t(desktop.w), uint32_t(desktop.h), uint32_t(std::max(desktop.refresh_rate, 0)), 1});
  }
  return deep.empty() ? all : deep;
}

int GetSystemMetrics(int index) {
  if (index != SM_CXSCREEN && index != SM_CYSCREEN) return 0;
  SDL_Rect bounds{};
  if (!StartVideo() || SDL_GetDisplayBounds(0, &bounds) != 0) return 0;
  return index == SM_CXSCREEN ? bounds.w : bounds.h;
}

// SDL's offscreen driver makes its GL contexts with EGL on a surfaceless display. Left to itself,
// SDL would first try Wayland and X11 and say why each failed on the way.
void DrawWithoutDisplay() {
  auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
  };
  if (named("DISPLAY") || named("WAYLAND_DISPLAY")) return;
  // A hint of ordinary priority yields to SDL_VIDEODRIVER in the environment.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
}

}  // namespace kelv::platform
