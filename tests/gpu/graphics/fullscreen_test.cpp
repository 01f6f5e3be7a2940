// Post-processing passes on the layer against references computed on the CPU.

#include <algorithm>

#include "gpu/graphics/graphics_fixture.hpp"

namespace kelv::test {
namespace {

// Runs blur, scale-bias, add and textured-rectangle passes on the GPU and compares the texels read
// back with expected values. For the blurs, a byte pattern goes both to a texture and, divided by
// 255, into a Picture; slow but direct CPU filters turn that Picture into the reference, and the
// largest channel difference must stay within a tolerance. The other passes use flat or 2x2 inputs
// whose results can be worked out by hand. One test also watches the indices of pooled render
// targets to see that repeated blurs reuse them.
constexpr Format HDR = DXGI_FORMAT_R16G16B16A16_FLOAT;

// ------------------------------------------------------------------------------------------------
// CPU reference pictures: RGBA floats, edges repeat the border texel.

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<float> rgba;

  Picture(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0.0f) {}
  // Does no clamping, so x and y must lie inside the picture; reads that may run over an edge go
  // through Clamped.
  float* At(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  // Coordinates outside the picture move to the nearest border texel: in a row of 40, x = -3 reads
  // texel 0 and x = 42 reads texel 39.
  const float* Clamped(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
  }
};

// A box of the given radius along each row; a fractional radius weighs the two outermost texels
// by its fraction. Computed directly, tap by tap.
Picture BoxRows(const Picture& in, float radius) {
  // Radius 3.5 gives 3 whole taps on either side and an edge weight of 0.5. The weights add up to
  // 7 + 2 * 0.5 = 8, which is 2 * 3.5 + 1, so norm keeps a flat picture unchanged. With a whole
  // radius, edge is 0 and the outermost pair adds nothing.
  const int taps = int(std::floor(radius));
  const float edge = radius - float(taps);
  const float norm = 1.0f / (2.0f * radius + 1.0f);
  Picture out(in.width, in.height);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      for (int c = 0; c < 4; ++c) {
        float sum = edge * (in.Clamped(x - taps - 1, y)[c] + in.Clamped(x + taps + 1, y)[c]);
        for (int k = -taps; k <= taps; ++k) sum += in.Clamped(x + k, y)[c];
        out.At(x, y)[c] = sum * norm;
      }
    }
  }
  return out;
}

Picture Transpose(const Picture& in) {
  Picture out(in.height, in.width);
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) std::copy_n(in.Clamped(x, y), 4, out.At(y, x));
  }
  return out;
}

// Turning columns into rows and back lets both directions share one filter, so they can't differ
// in weights or edge handling.
Picture BoxColumns(const Picture& in, float radius) {
  return Transpose(BoxRows(Transpose(in), radius));
}

Picture HalfSize(const Picture& in) {  // each texel the mean of a 2x2 block
  // Integer division drops the last column or row of an odd size; the half-resolution cases use
  // even sizes.
  Picture out(in.width / 2, in.height / 2);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < 4; ++c) {
        out.At(x, y)[c] = 0.25f * (in.Clamped(2 * x, 2 * y)[c] + in.Clamped(2 * x + 1, 2 * y)[c] +
                                   in.Clamped(2 * x, 2 * y + 1)[c] + in.Clamped(2 * x + 1, 2 * y + 1)[c]);
      }
    }
  }
  return out;
}

Picture DoubleSize(const Picture& in) {  // bilinear, sampled at the centres of the larger texels
  Picture out(in.width * 2, in.height * 2);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // Texel centres sit at half positions, hence the quarter offset. For x = 1, u is 0.25,
      // giving 0.75 of texel 0 and 0.25 of texel 1. For x = 0, u is -0.25, so x0 is -1 and
      // clamping makes both samples texel 0.
      const float u = float(x) * 0.5f - 0.25f, v = float(y) * 0.5f - 0.25f;
      const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
      const float fx = u - float(x0), fy = v - float(y0);
      for (int c = 0; c < 4; ++c) {
        const float top = in.Clamped(x0, y0)[c] * (1 - fx) + in.Clamped(x0 + 1, y0)[c] * fx;
        const float bottom = in.Clamped(x0, y0 + 1)[c] * (1 - fx) + in.Clamped(x0 + 1, y0 + 1)[c] * fx;
        out.At(x, y)[c] = top * (1 - fy) + bottom * fy;
      }
    }
  }
  return out;
}

// The radius counts texels of the picture being filtered, so at half size a radius of 4 spans
// about 8 texels of the full picture. Three boxes in a row approach a Gaussian shape.
Picture BlurReference(const Picture& in, float radius, int scale) {
  Picture p = scale >= 2 ? HalfSize(in) : in;
  for (int i = 0; i < 3; ++i) p = BoxRows(p, radius);
  for (int i = 0; i < 3; ++i) p = BoxColumns(p, radius);
  return scale >= 2 ? DoubleSize(p) : p;
}

// Noise with some structure: random texels over a few hard-edged bands.
std::vector<uint8_t> TestPattern(int width, int height) {
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
  uint32_t seed = 12345;
  for (size_t i = 0; i < rgba.size(); ++i) {
    // Unsigned arithmetic wraps by definition, and the start value is fixed, so every run gets the
    // same pattern.
    seed = seed * 1664525u + 1013904223u;
    const size_t pixel = i / 4;
    const bool band = (int(pixel % size_t(width)) / 7 + int(pixel / size_t(width)) / 5) % 2 == 0;
    // Halved noise is at most 127, and a bright 7x5 cell adds 120, so the largest sum is 247 and
    // the byte never wraps.
    rgba[i] = uint8_t((seed >> 24) / 2 + (band ? 120 : 0));
  }
  return rgba;
}

Picture FromBytes(int width, int height, const std::vector<uint8_t>& rgba) {
  Picture p(width, height);
  for (size_t i = 0; i < rgba.size(); ++i) p.rgba[i] = float(rgba[i]) / 255.0f;
  return p;
}

float MaxDifference(const std::vector<float>& actual, const Picture& expected) {
  // A size mismatch starts at infinity, which no tolerance accepts, while the loop still stays
  // within both arrays.
  float worst = actual.size() == expected.rgba.size() ? 0.0f : INFINITY;
  for (size_t i = 0; i < actual.size() && i < expected.rgba.size(); ++i) {
    worst = std::max(worst, std::fabs(actual[i] - expected.rgba[i]));
  }
  return worst;
}

class FullscreenTest : public GraphicsTest {
 protected:
  // The index the render-target table gives its next entry (makes one of a size nobody asks for).
  uint32_t NextTargetIndex() {
    // Being static, the height keeps growing across all tests in the process, so no two calls ask
    // for the same size.
    static uint32_t unusedHeight = 3;
    return Pooled(5, unusedHeight++, DXGI_FORMAT_R8G8B8A8_UNORM, 0).Index();
  }
};

// ------------------------------------------------------------------------------------------------

struct BlurCase {
  const char* name;
  int width, height;
  float radius;
  int scale;
  // Largest allowed error in any channel, on a 0 to 1 scale. The half-resolution cases get 1e-2
  // rather than 4e-3, as they also resample down and up.
  float tolerance;
};

class BlurTest : public FullscreenTest, public ::testing::WithParamInterface<BlurCase> {};

TEST_P(BlurTest, MatchesTheBoxBlurReference) {
  const BlurCase& c = GetParam();
  const std::vector<uint8_t> pattern = TestPattern(c.width, c.height);
  const ObjectHandle input = MakeTexture(uint32_t(c.width), uint32_t(c.height), pattern);
  const ObjectHandle output = Pooled(uint32_t(c.width), uint32_t(c.height), HDR, RT_READ_WRITE);
  _post->Blur(input, output, {c.width, c.height}, c.radius, c.scale);
  const Picture expected = BlurReference(FromBytes(c.width, c.height, pattern), c.radius, c.scale);
  EXPECT_LE(MaxDifference(Read(output), expected), c.tolerance);
  EXPECT_TRUE(_log.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BlurTest,
    ::testing::Values(BlurCase{"FullResolution", 40, 24, 2.0f, 1, 4e-3f},
                      BlurCase{"FractionalRadius", 40, 24, 3.5f, 1, 4e-3f},
                      BlurCase{"RowsBeyondOneGroup", 20, 300, 1.0f, 1, 4e-3f},
                      BlurCase{"HalfResolution", 64, 48, 2.0f, 2, 1e-2f},
                      BlurCase{"HalfResolution1280x720", 1280, 720, 4.0f, 2, 1e-2f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullscreenTest, HalfResolutionBlurWorksOnHalfAndTransposedTargetsAndReusesThem) {
  const ObjectHandle input = SolidTexture(1280, 720, {10, 20, 30, 255});
  const ObjectHandle output = Pooled(1280, 720, HDR, RT_READ_WRITE);
  _post->Blur(input, output, {1280, 720}, 4.0f, 2);
  const uint32_t afterFirst = NextTargetIndex();
  _post->Blur(input, output, {1280, 720}, 4.0f, 2);
  // The first probe itself took an entry, so the next index is one higher even when the blur adds
  // nothing: 12 would be followed by 13.
  EXPECT_EQ(NextTargetIndex(), afterFirst + 1) << "a second blur of the size made new targets";

  // Everything the blurs took is free again: three 640x360 (A, B and the down-sampled copy) and two
  // 360x640 (C, E), all made before the probes.
  for (auto [w, h] : {std::pair{640u, 360u}, {640u, 360u}, {640u, 360u}, {360u, 640u}, {360u, 640u}}) {
    // An index below the first probe's means the entry already existed before that probe.
    EXPECT_LT(Pooled(w, h, HDR, RT_READ_WRITE).Index(), afterFirst) << w << "x" << h;
  }
  // A normalised blur leaves a flat colour as it was, so this also shows that reusing targets did
  // not mix in old contents.
  ExpectNear(PixelAt(output, 640, 360), {10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1.0f}, 2e-3f);
}

TEST_F(FullscreenTest, BlurYFiltersColumnsWithTheCallersShader) {
  constexpr int W = 300, H = 20;  // more columns than one group of 256 threads
  const std::vector<uint8_t> pattern = TestPattern(W, H);
  const ObjectHandle input = MakeTexture(W, H, pattern);
  const ObjectHandle output = Pooled(W, H, HDR, RT_READ_WRITE);
  _post->BlurY(input, output, {W, H}, _post->_csBoxBlurY, 2.0f);
  Picture expected = FromBytes(W, H, pattern);
  // The reference has only the three column rounds, with no row filter and no resizing, so any
  // horizontal smoothing by BlurY would show as a difference.
  for (int i = 0; i < 3; ++i) expected = BoxColumns(expected, 2.0f);
  EXPECT_LE(MaxDifference(Read(output), expected), 4e-3f);
  EXPECT_TRUE(_log.empty());
}

TEST_F(FullscreenTest, ScaleBiasScalesAndBiasesColourAndKeepsAlpha) {
  const ObjectHandle input = SolidTexture(8, 8, {51, 102, 153, 204});
  const ObjectHandle output = Pooled(8, 8, HDR, RT_SHADER_RESOURCE);
  _post->ApplyScaleBias(input, output, {8, 8}, 2.0f, -0.1f);
  // Red is 51 / 255 = 0.2, and 0.2 * 2 - 0.1 = 0.3; green 0.4 becomes 0.7 and blue 0.6 becomes
  // 1.1, which only a floating-point target can hold. Alpha stays at 204 / 255 = 0.8.
  ExpectNear(PixelAt(output, 3, 5), {0.3f, 0.7f, 1.1f, 0.8f}, 2e-3f);
}

TEST_F(FullscreenTest, ExecuteClearsThenDrawsItsShaderOverTheGivenSizeOnly) {
  const ObjectHandle inputs[] = {SolidTexture(4, 4, {51, 0, 102, 0}), SolidTexture(4, 4, {51, 153, 0, 255})};
  const ObjectHandle output = Pooled(16, 16, HDR, RT_SHADER_RESOURCE);
  // These values are exact in half floats, so untouched texels can be compared with zero
  // tolerance.
  const float clear[4] = {0.5f, 0.25f, 0.125f, 1.0f};
  _post->Execute(inputs, 2, output, {8, 8}, ObjectHandle{}, _post->AddShader(), true, clear);
  const std::vector<float> pixels = Read(output);
  // The sum per channel: 0.2 + 0.2, 0 + 0.6, 0.4 + 0 and 0 + 1. Texel (7, 7) is the last one
  // inside the 8x8 area and (8, 8) the first beyond it.
  ExpectNear(PixelOf(pixels, 16, 0, 0), {0.4f, 0.6f, 0.4f, 1.0f}, 2e-3f);
  ExpectNear(PixelOf(pixels, 16, 7, 7), {0.4f, 0.6f, 0.4f, 1.0f}, 2e-3f);
  ExpectNear(PixelOf(pixels, 16, 8, 8), {0.5f, 0.25f, 0.125f, 1.0f}, 0.0f);
  ExpectNear(PixelOf(pixels, 16, 15, 0), {0.5f, 0.25f, 0.125f, 1.0f}, 0.0f);
}

struct PlacementCase {
  const char* name;
  float alpha;
};

class RenderTextureTest : public FullscreenTest, public ::testing::WithParamInterface<PlacementCase> {};

// Corners in clip space: the picture's top-left texel lands at the rectangle's top-left.
TEST_P(RenderTextureTest, DrawsTheTextureIntoTheRectangleAtTheCurrentTarget) {
  const float a = GetParam().alpha;
  const ObjectHandle texture = MakeTexture(2, 2, {255, 0, 0, 255, 0, 255, 0, 255,  //
                                                  0, 0, 255, 255, 255, 255, 255, 255});
  const ObjectHandle target = Pooled(16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, RT_SHADER_RESOURCE);
  const float black[4] = {0, 0, 0, 0};
  _ctx->SetRenderTarget(target, ObjectHandle{}, black);
  // On 16 texels, clip x from -0.5 to 0.5 maps to 4 up to 12, so columns 4 to 11 are covered. Clip
  // y points up, so 0.5 is the top edge at row 4.
  _post->RenderTexture(texture, {-0.5f, 0.5f}, {0.5f, -0.5f}, a);
  const std::vector<float> pixels = Read(target);
  // One 8-bit step, needed because 0.5 falls between two stored values. Fading scales colour and
  // alpha alike over the zeroed target.
  const float tolerance = 1.0f / 255.0f;
  ExpectNear(PixelOf(pixels, 16, 4, 4), {a, 0, 0, a}, tolerance, "top left");
  ExpectNear(PixelOf(pixels, 16, 11, 4), {0, a, 0, a}, tolerance, "top right");
  ExpectNear(PixelOf(pixels, 16, 4, 11), {0, 0, a, a}, tolerance, "bottom left");
  ExpectNear(PixelOf(pixels, 16, 11, 11), {a, a, a, a}, tolerance, "bottom right");
  // One texel just past the left, top, right and bottom edges, in that order; exact zero catches a
  // rectangle that is one texel too large.
  for (auto [x, y] : {std::pair{3u, 4u}, {4u, 3u}, {12u, 11u}, {11u, 12u}}) {
    ExpectNear(PixelOf(pixels, 16, x, y), {0, 0, 0, 0}, 0.0f, "outside at " + std::to_string(x) + "," + std::to_string(y));
  }
  _dc->OMSetRenderTargets(0, nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Alpha, RenderTextureTest,
                         ::testing::Values(PlacementCase{"Opaque", 1.0f}, PlacementCase{"HalfFaded", 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv::test
