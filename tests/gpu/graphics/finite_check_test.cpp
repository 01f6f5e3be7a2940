// The non-finite check on the real layer: a pass that writes NaN into a floating-point target is
// reported once, with the effect, the shader, the target, the demo time and the texel; finite
// passes and targets that cannot hold NaN report nothing.

#include <cmath>
#include <limits>

#include "graphics/finite_check.hpp"
#include "gpu/graphics/graphics_fixture.hpp"

namespace kelv::test {
namespace {

constexpr uint32_t W = 8, H = 6;
constexpr Format HDR = DXGI_FORMAT_R16G16B16A16_FLOAT;

class FiniteCheckTest : public GraphicsTest {
 protected:
  // A float texture of ones with one texel (5, 3) set to value.
  ObjectHandle TextureWithTexel(float value) {
    std::vector<float> texels(W * H * 4, 1.0f);
    texels[(3 * W + 5) * 4 + 1] = value;
    return g_Graphics->CreateTexture(W, H, DXGI_FORMAT_R32G32B32A32_FLOAT, texels.data());
  }
  void Copy(ObjectHandle from, ObjectHandle to) {
    _post->Execute(&from, 1, to, {int32_t(W), int32_t(H)}, ObjectHandle{}, _post->CopyShader(), true);
  }
};

TEST_F(FiniteCheckTest, ReportsTheFirstPassThatWritesNanWithWhereItCameFrom) {
  FiniteCheck check(_dc);
  check.BeginEffect("probe", 12.5);
  const ObjectHandle target = Pooled(W, H, HDR, RT_SHADER_RESOURCE);
  Copy(TextureWithTexel(1.0f), target);
  EXPECT_EQ(check.FailedPasses(), 0);

  Copy(TextureWithTexel(std::numeric_limits<float>::quiet_NaN()), target);
  EXPECT_EQ(check.FailedPasses(), 1);
  // The copy samples bilinearly, so the NaN reaches the neighbours it gives no weight: the first
  // bad texel in row order is whichever the read-back finds first.
  const std::vector<float> pixels = Read(target);
  size_t first = 0;
  while (first < pixels.size() && std::isfinite(pixels[first])) ++first;
  ASSERT_LT(first, pixels.size());
  const std::string texel = "texel (" + std::to_string(first / 4 % W) + ", " + std::to_string(first / 4 / W) + ")";
  const std::vector<std::string> warnings = Logged(Warning);
  ASSERT_EQ(warnings.size(), 1u);
  for (const std::string& part : {std::string("effect probe"), std::string("12.5 s"),
                                  std::string("shaders/out/common (PsCopy)"), std::string("render target"),
                                  std::string("R16G16B16A16_FLOAT"), texel}) {
    EXPECT_NE(warnings[0].find(part), std::string::npos) << part << " missing from: " << warnings[0];
  }

  // A second bad pass is counted, not logged again.
  Copy(TextureWithTexel(std::numeric_limits<float>::infinity()), target);
  EXPECT_EQ(check.FailedPasses(), 2);
  EXPECT_EQ(Logged(Warning).size(), 1u);
}

TEST_F(FiniteCheckTest, SeesWhatAComputePassSpreads) {
  const ObjectHandle source = Pooled(W, H, HDR, RT_SHADER_RESOURCE);
  Copy(TextureWithTexel(std::numeric_limits<float>::quiet_NaN()), source);  // before the check watches
  FiniteCheck check(_dc);
  _post->Blur(source, Pooled(W, H, HDR, RT_READ_WRITE), {int32_t(W), int32_t(H)}, 2.0f, 1);
  EXPECT_GE(check.FailedPasses(), 1);
  EXPECT_TRUE(LogContains("shaders/out/blur")) << (_log.empty() ? "" : _log.back().second);
}

TEST_F(FiniteCheckTest, TargetsThatCannotHoldNanAndAbsentChecksReportNothing) {
  {
    FiniteCheck check(_dc);
    Copy(TextureWithTexel(std::numeric_limits<float>::quiet_NaN()), Pooled(W, H, DXGI_FORMAT_R8G8B8A8_UNORM, 0));
    EXPECT_EQ(check.FailedPasses(), 0);
  }
  Copy(TextureWithTexel(std::numeric_limits<float>::quiet_NaN()), Pooled(W, H, HDR, RT_SHADER_RESOURCE));
  EXPECT_TRUE(Logged(Warning).empty());
}

}  // namespace
}  // namespace kelv::test
