#pragma once
// The demo's window: an SDL2 window that OpenGL can draw into, whose events reach a Win32-shaped
// window procedure through the message queue (messages.hpp).

#include "platform/messages.hpp"

struct SDL_Window;

namespace kelv::platform {

struct WindowDesc {
  const char* title = "";
  int width = 0;             // client area, in pixels
  int height = 0;
  bool fullscreen = false;   // switches the display to the mode closest to width x height
  int refreshRate = 0;       // of that mode, Hz; 0 takes the display's choice
  WNDPROC procedure = nullptr;
};

// Opens a visible window whose client area is exactly width x height, created with
// SDL_WINDOW_OPENGL so a GL context can be made on it. Null when there is no display or SDL fails
// (the reason goes to the debugger output).
HWND CreateAppWindow(const WindowDesc& desc);

// The SDL window behind a handle made by CreateAppWindow, for the GL context and the swap chain.
// After DestroyWindow the SDL window is only hidden, so this stays valid for the GL teardown;
// it lives until the process ends. Null for other handles.
SDL_Window* GetSdlWindow(HWND window);

// Changes the title bar text of a window made by CreateAppWindow; false for other handles.
bool SetWindowText(HWND window, const char* text);

// Shows or hides the mouse cursor with a display counter: shown while the counter is >= 0.
// Returns the new counter.
int ShowCursor(bool show);

}  // namespace kelv::platform
