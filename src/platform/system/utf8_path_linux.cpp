#include "platform/system/utf8_path.hpp"

#include <unistd.h>

namespace kelv::platform {

// File names are bytes to the kernel: UTF-8 passes as it stands.
FILE* OpenFile(const std::string& utf8Path, const char* mode) { return std::fopen(utf8Path.c_str(), mode); }

bool CanAccess(const std::string& utf8Path, int mode) { return access(utf8Path.c_str(), mode) == 0; }

}  // namespace kelv::platform
