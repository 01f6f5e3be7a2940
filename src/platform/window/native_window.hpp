#pragma once
// Inside the layer, Windows only: the Win32 windows behind the handles, for the GL context and the
// message box. Kept as void* so this header does not pull in <windows.h> and its macros.

#include <string>

#include "platform/window/messages.hpp"

namespace kelv::platform {

// The Win32 window (HWND) behind a handle made by CreateAppWindow; null for other handles. After
// DestroyWindow the Win32 window is only hidden, so this stays valid for the GL teardown.
void* NativeWindow(HWND window);

// A hidden window of the program's window class, for a GL context that needs no visible window.
// Null, with the reason on the debugger output, when the system refuses.
void* CreateHiddenNativeWindow();

// UTF-8 (the program's texts) as the UTF-16 the W functions take; empty for null.
std::wstring Utf16(const char* text);

// "what failed (Win32 error N)", N from GetLastError.
std::string Win32Error(const char* what);

}  // namespace kelv::platform
