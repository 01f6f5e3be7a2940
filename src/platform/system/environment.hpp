#pragma once
// The process's environment, as the libraries underneath read it (SDL's audio driver choice).

namespace kelv::platform {

// Sets name to value for this process and what it starts; false when the system refuses.
bool SetEnvironmentVariable(const char* name, const char* value);

}  // namespace kelv::platform
