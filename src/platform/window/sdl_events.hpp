#pragma once
// Inside the layer: turning SDL events into window messages. Kept apart so the translation can be
// checked with events made by hand, without a display.

#include <SDL.h>

#include "platform/window/messages.hpp"
#include "platform/window/window_object.hpp"

namespace kelv::platform {

// Updates the keyboard state from a key or mouse-button event, then fills msg with the message
// the window procedure gets for it: WM_KEYDOWN/WM_KEYUP (wParam the virtual-key code, lParam
// repeat count 1, bit 30 previous state, bit 31 transition), the mouse messages (lParam the client
// position as two signed words, wParam the MK_ flags), WM_MOUSEWHEEL (WHEEL_DELTA per notch in
// wParam's high word, lParam the screen position) and WM_CLOSE. msg->hwnd is the window the event
// belongs to (null when it is not one of ours). False when the event makes no message.
bool TranslateSdlEvent(const SDL_Event& event, Message* msg);

// The SDL window behind a handle made by CreateAppWindow, for the GL context and the swap chain.
// After DestroyWindow the SDL window is only hidden, so this stays valid for the GL teardown;
// it lives until the process ends. Null for other handles.
SDL_Window* GetSdlWindow(HWND window);

// Inside the layer: SDL's video, started once and kept for the rest of the process. False, with
// the reason on the debugger output, when there is no display.
bool StartVideo();

}  // namespace kelv::platform
