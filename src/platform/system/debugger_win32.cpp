#include "platform/system/debugger.hpp"

#include <cstdio>

#include "platform/system/wide_text.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {

// Both: a debugger shows OutputDebugString, a console or a redirected run shows standard error.
// The C runtime buffers standard error when it goes to a file or a pipe; a log must not wait. The
// wide call, since log lines name files and folders in any letters.
void DebugOutput(const char* text) {
  OutputDebugStringW(Utf16(text).c_str());
  std::fputs(text, stderr);
  std::fflush(stderr);
}

bool IsDebuggerAttached() { return IsDebuggerPresent() != FALSE; }

void DebugBreak() { ::DebugBreak(); }

}  // namespace kelv::platform
