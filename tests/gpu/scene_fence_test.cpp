// On llvmpipe with rasteriser threads the context keeps the fence of each scene it ends until the
// rasteriser is past it (src/gpu/scene_fences.hpp). Kept for ever, they would pile up with every
// scene; the end-to-end test ThreadedRasteriser shows that none is let go too early.

#include "gpu/gpu_fixture.hpp"

namespace kelv::gpu {
namespace {

TEST_F(GpuTest, KeptSceneFencesAreLetGoOnceTheRasteriserIsPastThem) {
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  _context->ClearRenderTargetView(_rtv, grey);
  if (_context->HeldSceneFences() == 0) GTEST_SKIP() << "this driver needs no kept fences";

  for (int i = 0; i < 200; ++i) _context->ClearRenderTargetView(_rtv, grey);  // two scenes each
  uint64_t time = 0;
  ASSERT_TRUE(_context->ReadTimestamp(_context->WriteTimestamp(), time, true));  // waits for them all
  _context->ClearRenderTargetView(_rtv, grey);
  EXPECT_LE(_context->HeldSceneFences(), 24u) << "fences of finished scenes are still kept";
  EXPECT_EQ(Pixel(3, 3)[0], 128);
}

}  // namespace
}  // namespace kelv::gpu
