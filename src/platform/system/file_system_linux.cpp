#include "platform/system/file_system.hpp"

namespace kelv::platform {

// The kernel's name for the running program: the same file by any path it was started through.
std::string ExecutablePath() { return "/proc/self/exe"; }

}  // namespace kelv::platform
