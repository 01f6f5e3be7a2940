#pragma once
// A message box for the few messages the user must see (the application root not found).

#include <cstdint>

#include "platform/window/messages.hpp"

namespace kelv::platform {

constexpr uint32_t MB_OK = 0x00000000;
constexpr uint32_t MB_ICONERROR = 0x00000010;
constexpr uint32_t MB_ICONWARNING = 0x00000030;
constexpr uint32_t MB_ICONINFORMATION = 0x00000040;

// Writes "caption: text" to standard error, then, when there is a display, shows a message
// box with an OK button and waits for it. Without a display it returns at once. owner may be null.
// Returns IDOK.
int MessageBox(HWND owner, const char* text, const char* caption, uint32_t type);

// Shows why start-up failed to a user who cannot read standard error, where the report went: a
// Windows program started from Explorer has no console, so there it is a message box. With a
// console or standard error redirected (and always on Linux) the log is enough and this does
// nothing.
void ShowStartupFailure(const char* report);

}  // namespace kelv::platform
