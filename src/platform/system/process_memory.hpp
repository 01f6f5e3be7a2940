#pragma once
// What the process holds in memory, for the demo's closing report.

#include <cstdint>

namespace kelv::platform {

struct ProcessMemory {
  uint64_t peakResidentBytes = 0;  // the most the process ever held in memory
  uint64_t libraryBytes = 0;       // resident pages of mapped files (shared libraries); 0 when unknown
};

// False when the system does not tell.
bool GetProcessMemory(ProcessMemory* memory);

}  // namespace kelv::platform
