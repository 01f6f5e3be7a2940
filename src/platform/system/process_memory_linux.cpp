#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system/process_memory.hpp"

namespace kelv::platform {
namespace {

// Resident kibibytes of one field of /proc/self/status ("RssFile:" and so on); 0 when unknown.
uint64_t StatusKiB(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  uint64_t kib = 0;
  const size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, field, length) == 0) {
      kib = std::strtoull(line + length, nullptr, 10);
      break;
    }
  }
  std::fclose(status);
  return kib;
}

}  // namespace

bool GetProcessMemory(ProcessMemory* memory) {
  rusage usage{};
  if (!memory || getrusage(RUSAGE_SELF, &usage) != 0) return false;
  memory->peakResidentBytes = uint64_t(usage.ru_maxrss) * 1024;  // Linux counts it in KiB
  memory->libraryBytes = StatusKiB("RssFile:") * 1024;
  return true;
}

// glibc raises both thresholds as large blocks are freed, up to these, so how fast a draw is would
// depend on what was freed before it: blocks below 32 MiB come from the heap, and the heap's free
// top goes back to the system beyond 64 MiB. Set here, they hold from the start.
void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace kelv::platform
