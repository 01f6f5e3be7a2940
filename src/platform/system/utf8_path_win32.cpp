#include "platform/system/utf8_path.hpp"

#include <io.h>  // _waccess

#include "platform/system/wide_text.hpp"

namespace kelv::platform {

// The wide calls of the C runtime, which open by the UTF-16 name the system keeps.
FILE* OpenFile(const std::string& utf8Path, const char* mode) {
  return _wfopen(Utf16(utf8Path).c_str(), Utf16(mode).c_str());
}

bool CanAccess(const std::string& utf8Path, int mode) { return _waccess(Utf16(utf8Path).c_str(), mode) == 0; }

}  // namespace kelv::platform
