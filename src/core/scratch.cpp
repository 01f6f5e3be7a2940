/*
 * Hands out aligned slices of one static block by advancing an offset under a lock; a reset sets
 * the offset back to zero without clearing the bytes.
 */
#include "core/scratch.hpp"

#include <mutex>

namespace kelv {

namespace {
alignas(16) uint8_t g_storage[SCRATCH_CAPACITY];  // zeroed, untouched pages cost nothing
std::mutex g_lock;
uint8_t* g_base = nullptr;
uint32_t g_capacity = 0;
uint32_t g_offset = 0;
}  // namespace

void ScratchInit() {
  g_base = g_storage;
  g_capacity = SCRATCH_CAPACITY;
}

void* ScratchAlloc(size_t size) {
  std::lock_guard guard(g_lock);
  const uint64_t aligned = (uint64_t(g_offset) + 15) & ~uint64_t(15);
  // Subtracting from the capacity keeps a huge size from wrapping past the check.
  if (aligned > g_capacity || size > g_capacity - aligned) return nullptr;
  g_offset = uint32_t(aligned + size);
  return g_base + aligned;
}

void ScratchReset() {
  g_offset = 0;
}

}  // namespace kelv
