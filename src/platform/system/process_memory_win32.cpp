#include "platform/system/process_memory.hpp"

#include "platform/system/win32.hpp"  // last: see there
#include <psapi.h>

namespace kelv::platform {

// The peak working set is the resident peak; how much of it is mapped libraries Windows does not
// say without walking every page, so that share stays unknown.
bool GetProcessMemory(ProcessMemory* memory) {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!memory || !GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return false;
  memory->peakResidentBytes = counters.PeakWorkingSetSize;
  memory->libraryBytes = 0;
  return true;
}

void KeepFreedMemory() {}  // the Windows heap has no such thresholds to set

}  // namespace kelv::platform
