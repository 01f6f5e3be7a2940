#include <cstdlib>

#include "platform/system/environment.hpp"

namespace kelv::platform {

// The 1 makes setenv replace a value that already exists.
bool SetEnvironmentVariable(const char* name, const char* value) { return setenv(name, value, 1) == 0; }

}  // namespace kelv::platform
