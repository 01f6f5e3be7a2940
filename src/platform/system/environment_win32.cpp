#include <cstdlib>

#include "platform/system/environment.hpp"

namespace kelv::platform {

// The C runtime's copy, which getenv reads, and through it the process's own.
bool SetEnvironmentVariable(const char* name, const char* value) { return _putenv_s(name, value) == 0; }

}  // namespace kelv::platform
