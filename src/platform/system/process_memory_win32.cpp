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

// On Windows the demo draws through a GPU's driver, which keeps buffers in its own memory: no
// reservation is made, and buffers keep the driver's storage.
void* ReservePages(size_t) { return nullptr; }
void DropPages(void*, size_t) {}
void ReleasePages(void*, size_t) {}
uint64_t ResidentBytes(const void*, size_t) { return 0; }

}  // namespace kelv::platform
