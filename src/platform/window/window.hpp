#pragma once
// The demo's window: an SDL2 window on Linux, a Win32 window on Windows, that OpenGL can draw
// into and whose events reach a Win32-shaped window procedure through the message queue
// (messages.hpp).

#include "platform/window/messages.hpp"

namespace kelv::platform {

struct WindowDesc {
  const char* title = "";
  int width = 0;             // client area, in pixels
  int height = 0;
  bool fullscreen = false;   // switches the display to the mode closest to width x height
  int refreshRate = 0;       // of that mode, Hz; 0 takes the display's choice
  WNDPROC procedure = nullptr;
};

// Opens a visible window whose client area is exactly width x height, with the pixel format the
// GL context draws into. Null when there is no display or the system refuses (the reason goes to
// the debugger output).
HWND CreateAppWindow(const WindowDesc& desc);

// Changes the title bar text of a window made by CreateAppWindow; false for other handles.
bool SetWindowText(HWND window, const char* text);

// Shows or hides the mouse cursor with a display counter: shown while the counter is >= 0.
// Returns the new counter.
int ShowCursor(bool show);

}  // namespace kelv::platform
