// On llvmpipe with rasteriser threads the context keeps the fence of each scene it ends until the
// rasteriser is past it (src/gpu/scene_fences.hpp). Kept for ever, they would pile up with every
// scene; the end-to-end test ThreadedRasteriser shows that none is let go too early.

#include <chrono>
#include <thread>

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

// The pass timer asks every frame whether its timestamps are ready. Asking about one of the scene
// still being recorded would end that scene in the middle of the frame and hand it to the
// rasteriser threads in two halves.
TEST_F(GpuTest, ATimestampOfTheSceneBeingRecordedIsNotReadyAndAskingLeavesTheSceneOpen) {
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  _context->ClearRenderTargetView(_rtv, grey);
  if (_context->HeldSceneFences() == 0) GTEST_SKIP() << "this driver needs no kept fences";

  const uint32_t open = _context->WriteTimestamp();
  const size_t held = _context->HeldSceneFences();  // a few: no probe has let any go yet
  uint64_t time = 0;
  EXPECT_FALSE(_context->ReadTimestamp(open, time));
  EXPECT_EQ(_context->HeldSceneFences(), held) << "asking ended the scene";
  ASSERT_TRUE(_context->ReadTimestamp(open, time, true));  // waiting ends it

  const uint32_t ended = _context->WriteTimestamp();
  _context->ClearRenderTargetView(_rtv, grey);  // ends the scene holding it
  uint64_t later = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!_context->ReadTimestamp(ended, later) && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_GE(later, time) << "the timestamp of an ended scene never became ready without waiting";
}

}  // namespace
}  // namespace kelv::gpu
