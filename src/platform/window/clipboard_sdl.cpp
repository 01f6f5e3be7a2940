/*
 * Passes text to SDL's clipboard, failing unless SDL video is already initialised.
 */
#include "platform/window/clipboard.hpp"

#include <SDL.h>

namespace kelv::platform {

bool SetClipboardText(const char* text) {
  return SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text ? text : "") == 0;
}

}  // namespace kelv::platform
