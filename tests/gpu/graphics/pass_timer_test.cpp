// The GPU time of every pass, as the timing report collects it: each draw and dispatch after an
// effect begins is one pass, in order, named by its effect, target, shader and what it drew.

#include <numeric>

#include "graphics/pass_timer.hpp"
#include "gpu/graphics/graphics_fixture.hpp"
#include "platform/system/clock.hpp"

namespace kelv::test {
namespace {

TEST_F(GraphicsTest, PassTimerReportsEveryPassOfAnEffectInOrder) {
  constexpr Format HDR = DXGI_FORMAT_R16G16B16A16_FLOAT;
  const ObjectHandle input = SolidTexture(8, 8, {51, 102, 153, 204});
  const ObjectHandle scaled = Pooled(8, 8, HDR, RT_SHADER_RESOURCE);
  const ObjectHandle blurred = Pooled(8, 8, HDR, RT_READ_WRITE);

  PassTimer timer(_dc);
  const int64_t begun = platform::PerformanceCounter();
  timer.BeginEffect("probe", 2.5);
  _post->ApplyScaleBias(input, scaled, {8, 8}, 2.0f, 0.0f);
  _post->Blur(scaled, blurred, {8, 8}, 2.0f, 1);
  const std::vector<PassTimer::Pass> passes = timer.Collect(true);
  const double wallMs = double(platform::PerformanceCounter() - begun) * 1e3 / platform::PERFORMANCE_FREQUENCY;

  ASSERT_GE(passes.size(), 3u);  // the scale and bias, then the blur's compute passes
  EXPECT_EQ(passes[0].shader, "shaders/out/common.scale (PsScaleBias)");
  EXPECT_EQ(passes[0].draws, "full screen");
  EXPECT_NE(passes[0].target.find("render target"), std::string::npos) << passes[0].target;
  EXPECT_NE(passes[1].shader.find("shaders/out/blur"), std::string::npos) << passes[1].shader;
  EXPECT_EQ(passes[1].draws.rfind("compute", 0), 0u) << passes[1].draws;
  for (size_t i = 0; i < passes.size(); ++i) {
    EXPECT_EQ(passes[i].effect, "probe");
    EXPECT_EQ(passes[i].demoSeconds, 2.5);
    EXPECT_EQ(passes[i].index, int32_t(i));
  }
  // The passes ran one after another inside the time this test waited for them: a time taken the
  // wrong way round (an unsigned difference gone negative) would be years long.
  const double gpuMs = std::accumulate(passes.begin(), passes.end(), 0.0,
                                       [](double sum, const PassTimer::Pass& p) { return sum + p.gpuMs; });
  EXPECT_LE(gpuMs, wallMs);
  EXPECT_TRUE(timer.Collect(true).empty()) << "a pass is reported once";
}

// Without waiting, Collect hands out the passes the GPU has finished: each once, in order, until
// every pass of the frame is out.
TEST_F(GraphicsTest, PassTimerWithoutWaitingHandsOutEachFinishedPassOnceInOrder) {
  constexpr Format HDR = DXGI_FORMAT_R16G16B16A16_FLOAT;
  const ObjectHandle input = SolidTexture(8, 8, {51, 102, 153, 204});
  const ObjectHandle scaled = Pooled(8, 8, HDR, RT_SHADER_RESOURCE);
  const ObjectHandle blurred = Pooled(8, 8, HDR, RT_READ_WRITE);
  auto frame = [&](PassTimer& timer) {
    timer.BeginEffect("probe", 1.0);
    _post->ApplyScaleBias(input, scaled, {8, 8}, 2.0f, 0.0f);
    _post->Blur(scaled, blurred, {8, 8}, 2.0f, 1);
  };
  size_t count = 0;
  {
    PassTimer waited(_dc);
    frame(waited);
    count = waited.Collect(true).size();
  }
  ASSERT_GE(count, 3u);

  PassTimer timer(_dc);
  frame(timer);
  // Between two looks the GPU gets on with it: a timestamp written behind the frame and waited for
  // is only done once every pass before it is. (Reading a target back does not wait where the
  // rasteriser has threads of its own and no scene draws into that target.)
  auto waitForGpu = [&] {
    uint64_t time = 0;
    _dc->ReadTimestamp(_dc->WriteTimestamp(), time, true);
  };
  std::vector<PassTimer::Pass> passes;
  for (int attempt = 0; attempt < 3 && passes.size() < count; ++attempt) {
    const std::vector<PassTimer::Pass> finished = timer.Collect(false);
    passes.insert(passes.end(), finished.begin(), finished.end());
    waitForGpu();
  }
  ASSERT_EQ(passes.size(), count);
  for (size_t i = 0; i < passes.size(); ++i) EXPECT_EQ(passes[i].index, int32_t(i));
  EXPECT_TRUE(timer.Collect(true).empty()) << "a pass is reported once";
}

}  // namespace
}  // namespace kelv::test
