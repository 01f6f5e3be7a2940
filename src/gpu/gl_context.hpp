#pragma once
// Inside the GPU layer: the OpenGL context and the windows it draws into, which only the backend
// knows how to make (SDL on Linux, WGL on Windows). The context is made on a hidden window of its
// own, so a device needs no visible window; every window of the program shares one pixel format,
// so the context can move between them.

#include <string>

#include "platform/window/messages.hpp"

namespace kelv::gpu {

struct GlContext;

// An OpenGL 4.5 core context (as asked for: GlVersion tells what the driver gave), current on its
// hidden window, with every function the layer calls loaded. Null, with the reason in problem,
// when there is no display or no such OpenGL.
GlContext* CreateGlContext(std::string& problem);
void DestroyGlContext(GlContext* context);

// Draws into window (made by CreateAppWindow) from now on; null goes back to the hidden window.
// Does nothing when that window is already the current one. False, with the reason, when the
// window cannot show OpenGL (the hidden window is current then).
bool MakeGlCurrent(GlContext* context, platform::HWND window, std::string& problem);

// Switches window to full screen at its mode; false, with the reason, when refused.
bool SetGlFullScreen(platform::HWND window, std::string& problem);

// 1 waits for the display's refresh on every swap, 0 does not.
void SetGlSwapInterval(int interval);

// The size of window's drawable surface in pixels, and showing what was drawn into it.
void GetGlDrawableSize(platform::HWND window, int* width, int* height);
void SwapGlWindow(platform::HWND window);

}  // namespace kelv::gpu
