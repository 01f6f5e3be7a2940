/*
 * Keeps one OpenGL 4.5 core context through SDL and moves it between windows. The context is made
 * on a hidden 1x1 window that lives as long as it does, so it has somewhere to be current when no
 * visible window is meant or a switch fails. CreateGlContext comes first, MakeGlCurrent then picks
 * the window to draw into, and DestroyGlContext ends it. Functions that can fail return null or
 * false and put the reason in problem.
 */
#include <SDL.h>

#include "gpu/gl_context.hpp"
#include "platform/window/sdl_events.hpp"

namespace kelv::gpu {

struct GlContext {
  SDL_Window* hidden = nullptr;
  SDL_GLContext context = nullptr;
};

GlContext* CreateGlContext(std::string& problem) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    problem = std::string("SDL video: ") + SDL_GetError();
    return nullptr;
  }
  // Only the context's version and profile are asked for: attributes that choose the window's
  // pixel format stay at SDL's defaults, so the windows of the program share one format and the
  // context can move between them.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);

  auto* made = new GlContext;
  made->hidden = SDL_CreateWindow("orvane", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (made->hidden) made->context = SDL_GL_CreateContext(made->hidden);
  // Catches a failed window too, since no context is tried without one. The error text is read
  // before DestroyGlContext, whose SDL calls could replace it.
  if (!made->context) {
    problem = std::string("OpenGL 4.5 context: ") + SDL_GetError();
    DestroyGlContext(made);
    return nullptr;
  }
  SDL_GL_MakeCurrent(made->hidden, made->context);
  return made;
}

void DestroyGlContext(GlContext* context) {
  if (!context) return;
  if (context->context) {
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context->context);
  }
  if (context->hidden) SDL_DestroyWindow(context->hidden);
  delete context;
  // Pairs with the SDL_InitSubSystem that succeeded in CreateGlContext; SDL counts these calls.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool MakeGlCurrent(GlContext* context, platform::HWND window, std::string& problem) {
  SDL_Window* target = window ? platform::GetSdlWindow(window) : context->hidden;
  if (!target) target = context->hidden;  // not one of ours: draw nowhere rather than anywhere
  if (SDL_GL_GetCurrentWindow() == target && SDL_GL_GetCurrentContext() == context->context) return true;
  if (SDL_GL_MakeCurrent(target, context->context) == 0) return true;
  // Read before the fallback below, which could overwrite SDL's message. The context ends up on
  // the hidden window, not on the previous target.
  problem = SDL_GetError();
  SDL_GL_MakeCurrent(context->hidden, context->context);
  return false;
}

bool SetGlFullScreen(platform::HWND window, std::string& problem) {
  SDL_Window* sdl = platform::GetSdlWindow(window);
  if (sdl && SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN) == 0) return true;
  problem = sdl ? SDL_GetError() : "not a window of ours";
  return false;
}

void SetGlSwapInterval(int interval) { SDL_GL_SetSwapInterval(interval); }

void GetGlDrawableSize(platform::HWND window, int* width, int* height) {
  *width = *height = 0;
  if (SDL_Window* sdl = platform::GetSdlWindow(window)) SDL_GL_GetDrawableSize(sdl, width, height);
}

void SwapGlWindow(platform::HWND window) {
  if (SDL_Window* sdl = platform::GetSdlWindow(window)) SDL_GL_SwapWindow(sdl);
}

}  // namespace kelv::gpu
