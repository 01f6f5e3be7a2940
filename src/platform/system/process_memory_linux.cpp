#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// glibc raises its thresholds as large blocks are freed, so how fast a draw is would depend on what
// was freed before it; set here, they hold from the start. Blocks below 32 MiB come from the heap.
// The heap's free top goes back to the system only beyond 1 GiB: llvmpipe's working memory of a
// frame is far larger than the 128 KiB glibc keeps by default (about 72 MiB a frame in the
// landscape at 640x360, more at larger sizes), and handed back at the end of every few frames it
// was asked for again in thousands of small steps and every page of it faulted in and cleared
// again. What the heap keeps is memory the next frame uses; a peak is held no higher than before.
// The heap grows in steps of 16 MiB rather than one a request.
void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 16 << 20);
}

// Private anonymous pages: the kernel gives a page its memory, cleared, when it is first written,
// and reads of an unwritten page see the shared zero page. No swap is set aside for them either.
void* ReservePages(size_t bytes) {
  if (bytes == 0) return nullptr;
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

void DropPages(void* pages, size_t bytes) {
  if (pages) madvise(pages, bytes, MADV_DONTNEED);
}

void ReleasePages(void* pages, size_t bytes) {
  if (pages) munmap(pages, bytes);
}

uint64_t ResidentBytes(const void* pages, size_t bytes) {
  if (!pages || bytes == 0) return 0;
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((bytes + page - 1) / page);
  if (mincore(const_cast<void*>(pages), bytes, resident.data()) != 0) return bytes;
  uint64_t count = 0;
  for (const unsigned char flags : resident) count += flags & 1;
  return count * page;
}

}  // namespace kelv::platform
