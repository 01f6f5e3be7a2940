#include <cstdio>
#include <string>

#include "platform/window/message_box.hpp"
#include "platform/window/native_window.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {

int MessageBox(HWND owner, const char* text, const char* caption, uint32_t type) {
  if (!text) text = "";
  if (!caption) caption = "";
  // Always on stderr too: a box on a display nobody watches (a virtual one) must leave a trace.
  std::fprintf(stderr, "%s: %s\n", caption, text);
  MessageBoxW(static_cast<::HWND>(NativeWindow(owner)), Utf16(text).c_str(), Utf16(caption).c_str(), type);
  return int(IDOK);
}

void ShowStartupFailure(const char* report) {
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  if (errors && errors != INVALID_HANDLE_VALUE && GetFileType(errors) != FILE_TYPE_UNKNOWN) return;
  MessageBoxW(nullptr, Utf16(report ? report : "").c_str(), L"orvane could not start", MB_OK | MB_ICONERROR);
}

}  // namespace kelv::platform
