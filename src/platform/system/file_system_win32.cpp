#include "platform/system/file_system.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {

std::string ExecutablePath() {
  static char path[32768];  // the longest path Windows allows; called once, from the main thread
  const DWORD length = GetModuleFileNameA(nullptr, path, DWORD(sizeof path));
  return length > 0 && length < sizeof path ? std::string(path, length) : std::string();
}

}  // namespace kelv::platform
