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

}  // namespace kelv::platform
