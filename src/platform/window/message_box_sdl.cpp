#include "platform/window/message_box.hpp"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "platform/window/sdl_events.hpp"

namespace kelv::platform {
namespace {

uint32_t SdlFlags(uint32_t type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING: return SDL_MESSAGEBOX_WARNING;
    default: return SDL_MESSAGEBOX_INFORMATION;
  }
}

bool HaveDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, uint32_t type) {
  if (!text) text = "";
  if (!caption) caption = "";
  // Always on stderr too: a box on a display nobody watches (a virtual one) must leave a trace.
  std::fprintf(stderr, "%s: %s\n", caption, text);
  if (HaveDisplay()) SDL_ShowSimpleMessageBox(SdlFlags(type), caption, text, GetSdlWindow(owner));
  return int(IDOK);
}

void ShowStartupFailure(const char*) {}  // a program started here always has standard error

}  // namespace kelv::platform
