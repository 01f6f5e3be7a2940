#include "platform/system/debugger.hpp"

#include <cstdio>

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {

// Both: a debugger shows OutputDebugString, a console or a redirected run shows standard error.
// The C runtime buffers standard error when it goes to a file or a pipe; a log must not wait.
void DebugOutput(const char* text) {
  OutputDebugStringA(text);
  std::fputs(text, stderr);
  std::fflush(stderr);
}

bool IsDebuggerAttached() { return IsDebuggerPresent() != FALSE; }

void DebugBreak() { ::DebugBreak(); }

}  // namespace kelv::platform
