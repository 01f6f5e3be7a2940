#pragma once
// Inside the layer, Windows only: <windows.h> for the Win32 backend's sources. Include it after
// every header of the layer: <windows.h> spells many of the layer's own names as macros (IDOK,
// WM_KEYDOWN, CB_SETCURSEL, SendMessage, MessageBox ...), which would rewrite the layer's
// declarations. After it those constants are Win32's, with the same values; HWND unqualified is
// still the layer's handle, and the system's windows are ::HWND.

#ifndef NOMINMAX
#define NOMINMAX  // no min and max macros (libstdc++ for mingw defines this already)
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#undef APIENTRY  // gpu/opengl.hpp's, which <windows.h> defines again as the same calling convention
#include <windows.h>

// Functions of the layer that Win32 spells as macros for its A and W versions; the backend's
// sources define the layer's.
#undef DefWindowProc
#undef MessageBox
#undef SetWindowText
