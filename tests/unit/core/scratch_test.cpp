/*
 * Checks a scratch allocator of fixed capacity that hands out 16-byte aligned blocks, returns null
 * when a request does not fit and starts from the front again after a reset.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/scratch.hpp"

namespace kelv {
namespace {

class ScratchTest : public testing::Test {
 protected:
  void SetUp() override {
    ScratchInit();
    ScratchReset();
  }
  void TearDown() override { ScratchReset(); }
};

TEST_F(ScratchTest, SmallRequestsAreSixteenBytesApartAndAligned) {
  auto* a = static_cast<uint8_t*>(ScratchAlloc(1));
  auto* b = static_cast<uint8_t*>(ScratchAlloc(1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(b - a, 16);
}

TEST_F(ScratchTest, ExactRemainderFitsOneMoreByteDoesNot) {
  ASSERT_NE(ScratchAlloc(100), nullptr);
  // The 100 bytes take up 112, the next multiple of 16.
  const size_t remaining = SCRATCH_CAPACITY - 112;
  EXPECT_EQ(ScratchAlloc(remaining + 1), nullptr);
  EXPECT_NE(ScratchAlloc(remaining), nullptr);
  EXPECT_EQ(ScratchAlloc(1), nullptr);
}

TEST_F(ScratchTest, HugeRequestFailsWithoutWrappingAndResetRewinds) {
  auto* first = ScratchAlloc(32);
  EXPECT_EQ(ScratchAlloc(SIZE_MAX), nullptr);
  // Rounding this up to a multiple of 16 in size_t would wrap to 0, and a capacity check on the
  // wrapped size would pass.
  EXPECT_EQ(ScratchAlloc(SIZE_MAX - 8), nullptr);
  ScratchReset();
  EXPECT_EQ(ScratchAlloc(32), first);
}

}  // namespace
}  // namespace kelv
