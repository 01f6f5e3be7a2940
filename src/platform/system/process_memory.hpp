#pragma once
// What the process holds in memory, for the demo's closing report, and how its allocator keeps
// what it frees.

#include <cstddef>
#include <cstdint>

namespace kelv::platform {

struct ProcessMemory {
  uint64_t peakResidentBytes = 0;  // the most the process ever held in memory
  uint64_t libraryBytes = 0;       // resident pages of mapped files (shared libraries); 0 when unknown
};

// False when the system does not tell.
bool GetProcessMemory(ProcessMemory* memory);

// Has the allocator keep freed memory for the next allocation rather than hand it back to the
// system. A software rasteriser (llvmpipe) allocates and frees blocks of megabytes at every draw and
// scene; handed back each time, every page of the next one is faulted in and cleared again, which
// made a switch between draws with different state cost thirty times what it costs otherwise.
// Called once, first thing.
void KeepFreedMemory();

// Memory for a large capacity of which little may ever be used: its pages are neither resident
// nor cleared until written, and a page never written reads as zeros. Null where the system
// offers no such memory (Windows, here) or the address space is short.
void* ReservePages(size_t bytes);
// Hands the written pages back: the memory stays reserved and reads as zeros again.
void DropPages(void* pages, size_t bytes);
// Ends a reservation of ReservePages (null is ignored).
void ReleasePages(void* pages, size_t bytes);
// How much of a reservation is in memory, in bytes.
uint64_t ResidentBytes(const void* pages, size_t bytes);

}  // namespace kelv::platform
