#include "platform/system/file_system.hpp"

#include "platform/system/wide_text.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {

// The wide call, as UTF-8: the A call would give question marks for letters outside the ANSI code
// page, and a path that names no file.
std::string ExecutablePath() {
  static wchar_t path[32768];  // the longest path Windows allows; called once, from the main thread
  const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(sizeof path / sizeof path[0]));
  return length > 0 && length < sizeof path / sizeof path[0] ? Utf8(path, int(length)) : std::string();
}

}  // namespace kelv::platform
