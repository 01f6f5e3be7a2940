#pragma once
// Inside the layer, Windows only: the Win32 windows behind the handles, for the GL context and the
// message box. Kept as void* so this header does not pull in <windows.h> and its macros.

#include <string>

#include "platform/system/wide_text.hpp"  // Utf16 for the W functions' texts
#include "platform/window/messages.hpp"

namespace kelv::platform {

// The Win32 window (HWND) behind a handle made by CreateAppWindow; null for other handles, and
// null once DestroyWindow has destroyed it.
void* NativeWindow(HWND window);

// Called with the Win32 window behind a handle of CreateAppWindow just before the layer destroys
// it (on DestroyWindow, and for the windows still open when the program ends), so that whatever
// still draws into it (the GL context, which may be current on its device context) lets go of it
// first. One function; null for none.
using NativeWindowRelease = void (*)(void* native);
void SetNativeWindowRelease(NativeWindowRelease release);

// A hidden window of the program's window class, for a GL context that needs no visible window.
// Null, with the reason on the debugger output, when the system refuses.
void* CreateHiddenNativeWindow();

// "what failed (Win32 error N)", N from GetLastError.
std::string Win32Error(const char* what);

}  // namespace kelv::platform
