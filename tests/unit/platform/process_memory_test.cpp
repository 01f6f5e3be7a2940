// How the allocator keeps what it frees: a frame's worth of the software rasteriser's working
// memory, freed at the end of the frame, stays with the heap for the next frame instead of going
// back to the system.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/system/process_memory.hpp"

namespace kelv::platform {
namespace {

constexpr size_t MIB = size_t(1) << 20;

// Blocks of `blockMiB` adding up to `totalMiB`, written (so every page is in memory) and freed in
// reverse, as a frame's bins and buffers are: returns how much of the heap the system took back.
size_t HandedBackAfter(size_t totalMiB, size_t blockMiB) {
  std::vector<void*> blocks;
  for (size_t i = 0; i < totalMiB / blockMiB; ++i) {
    void* block = std::malloc(blockMiB * MIB);
    if (block == nullptr) break;
    std::memset(block, 1, blockMiB * MIB);
    blocks.push_back(block);
  }
  const struct mallinfo2 grown = mallinfo2();
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) std::free(*it);
  const struct mallinfo2 freed = mallinfo2();
  EXPECT_EQ(freed.hblkhd, grown.hblkhd) << "blocks of " << blockMiB << " MiB were mapped, not taken from the heap";
  return grown.arena > freed.arena ? grown.arena - freed.arena : 0;
}

TEST(ProcessMemory, AFramesWorkingMemoryFreedStaysWithTheHeap) {
  KeepFreedMemory();
  struct Case {
    size_t totalMiB;
    size_t blockMiB;
  };
  // The landscape's frame at 640x360 frees about 72 MiB; blocks up to 16 MiB come from the heap.
  for (const Case& c : {Case{96, 1}, Case{160, 16}, Case{400, 4}}) {
    EXPECT_LT(HandedBackAfter(c.totalMiB, c.blockMiB), 1 * MIB) << c.totalMiB << " MiB in blocks of " << c.blockMiB;
  }
}

}  // namespace
}  // namespace kelv::platform
