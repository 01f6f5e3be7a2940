#pragma once
// Per-frame scratch memory: one linear allocator over 512 MiB of zeroed static storage. Any thread
// may allocate; the main loop rewinds it at the top of every iteration, when no task that uses it
// is in flight.

#include <cstddef>
#include <cstdint>

namespace kelv {

constexpr uint32_t SCRATCH_CAPACITY = 0x20000000;

// Points the allocator at its storage (start-up); before this every request fails.
void ScratchInit();

// 16-byte aligned memory for this frame, or null when the request does not fit.
void* ScratchAlloc(size_t size);

// Typed convenience: room for count objects of T (not constructed), or null.
template <typename T>
T* ScratchAllocArray(size_t count) {
  return static_cast<T*>(ScratchAlloc(count * sizeof(T)));
}

// Releases everything handed out since the last reset. Main thread only, no lock.
void ScratchReset();

}  // namespace kelv
