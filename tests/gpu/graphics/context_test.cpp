// GraphicsContext: what its bindings leave on the layer, seen through draws and read-back.

#include "gpu/graphics/graphics_fixture.hpp"

namespace kelv::test {
namespace {

// Binds through GraphicsContext, then draws or dispatches straight on the device context, so the
// texels read back show which bindings were really in force. Most cases first bind something that
// would leave a visible trace, then make the call under test: a red texture, an earlier target, a
// 64x64 viewport. A stale or half-applied binding then shows up as a wrong colour. Two cases also
// compare the log with the exact messages, and clear it just before the call so that earlier lines
// don't count.
constexpr Rgba WHITE{1, 1, 1, 1};
constexpr Rgba BLACK{0, 0, 0, 0};
constexpr Rgba RED{1, 0, 0, 1};
constexpr Rgba BLUE{0, 0, 1, 1};

class ContextTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    // Six vertices covering the target from their index, painted white.
    ASSERT_TRUE(_white.Create(BundleOptions()
                                  .DepthStencilDesc(depthDescDepthDisabled)
                                  .RasterizerDesc(rasterizeDescCullNone)
                                  .VertexShader("shaders/out/quad", "VsMain")
                                  .PixelShader("shaders/out/basic", "PsPos")));
  }

  // Makes a target holding the clear colour and leaves nothing bound. The clear happens as a side
  // effect of binding with a colour, so the target is unbound again at once; a test must bind it
  // itself before drawing.
  ObjectHandle Target(uint32_t width, uint32_t height, const Rgba& clear = BLACK) {
    const ObjectHandle rt = Pooled(width, height, DXGI_FORMAT_R8G8B8A8_UNORM, RT_SHADER_RESOURCE);
    _ctx->SetRenderTarget(rt, ObjectHandle{}, clear.data());
    _dc->OMSetRenderTargets(0, nullptr, nullptr);
    return rt;
  }

  // Draws into whatever target and viewport are current, so the caller has to bind those first.
  // The bundle only replaces shaders and states.
  void DrawWhite() {
    _ctx->SetBundle(_white);
    _dc->Draw(6, 0);
  }

  GpuBundle _white;
};

TEST_F(ContextTest, SetRenderTargetTakesTheViewportFromTheTarget) {
  const ObjectHandle rt = Target(640, 360);
  // If this smaller viewport survived the next call, (639, 359) and (320, 200) would stay black
  // while (0, 0) turned white.
  _ctx->SetSwapChain(g_Graphics->DefaultSwapChainHandle());  // a 64x64 viewport
  _ctx->SetRenderTarget(rt, ObjectHandle{});
  DrawWhite();
  const std::vector<float> pixels = Read(rt);
  EXPECT_EQ(PixelOf(pixels, 640, 0, 0), WHITE);
  EXPECT_EQ(PixelOf(pixels, 640, 639, 359), WHITE);
  EXPECT_EQ(PixelOf(pixels, 640, 320, 200), WHITE);
}

TEST_F(ContextTest, AnEmptyTargetHandleDrawsNowhereNotIntoTheTargetBefore) {
  const ObjectHandle before = Target(16, 16, RED);
  // The red target has to be really bound here; otherwise its surviving colour would prove nothing
  // about the empty request that follows.
  _ctx->SetRenderTarget(before, ObjectHandle{});
  _ctx->SetRenderTarget(ObjectHandle{}, ObjectHandle{});  // a request that failed
  DrawWhite();
  EXPECT_EQ(PixelAt(before, 8, 8), RED);
}

TEST_F(ContextTest, SetRenderTargetsClearsWhereAskedAndTakesTheViewportFromTheLast) {
  const ObjectHandle big = Target(32, 32, RED);
  const ObjectHandle small = Target(16, 16, RED);
  const ObjectHandle targets[] = {big, small};
  // One entry per target, in the same order; a null entry means that target keeps its contents, so
  // big stays red where nothing is drawn.
  const float* clears[] = {nullptr, BLUE.data()};
  _ctx->SetRenderTargets(targets, 2, ObjectHandle{}, clears);
  EXPECT_EQ(PixelAt(small, 3, 3), BLUE);
  DrawWhite();  // writes the first target only
  const std::vector<float> pixels = Read(big);
  EXPECT_EQ(PixelOf(pixels, 32, 15, 15), WHITE);
  EXPECT_EQ(PixelOf(pixels, 32, 16, 16), RED) << "outside the last target's 16x16 viewport, and not cleared";
  EXPECT_EQ(PixelOf(pixels, 32, 31, 0), RED);
}

TEST_F(ContextTest, SetGpuObjectsWithoutGeometryShaderUnbindsTheEarlierOne) {
  // Starts as a copy of the white bundle's objects, so the geometry shader is the one difference
  // between the two SetGpuObjects calls.
  GpuObjects withGs = _white.objects;
  ASSERT_TRUE(withGs.LoadGeometryShader("shaders/out/intro.particle", "GsParticle"));
  const ObjectHandle rt = Target(16, 16);
  _ctx->SetRenderTarget(rt, ObjectHandle{});
  _ctx->SetGpuState(_white.state);
  _ctx->SetGpuObjects(withGs);  // a point-list geometry stage could not draw these triangles
  _ctx->SetGpuObjects(_white.objects);
  _dc->Draw(6, 0);
  EXPECT_EQ(PixelAt(rt, 8, 8), WHITE);
}

TEST_F(ContextTest, FailedShaderResourceLookupLogsTwiceAndBindsNothing) {
  const ObjectHandle red = SolidTexture(4, 4, {255, 0, 0, 255});
  const ObjectHandle blue = SolidTexture(4, 4, {0, 0, 255, 255});
  GpuObjects buffer;
  ASSERT_TRUE(buffer.CreateDynamicVb(48, 12));
  const ObjectHandle rt = Target(8, 8);

  _ctx->SetRenderTarget(rt, ObjectHandle{});
  _ctx->SetBundle(_post->_copyBundle);
  // Red is the witness: blue in the result would mean that the first array entry was bound before
  // the lookup of the second one failed.
  _ctx->SetShaderResource(red, Pixel);
  // The vertex buffer, which has no shader resource view, sits between two valid textures, so the
  // failure comes after one successful lookup.
  const ObjectHandle inputs[] = {blue, buffer._vb, blue};
  _log.clear();
  _ctx->SetShaderResources(inputs, 3, Pixel);
  EXPECT_EQ(Logged(Error), (std::vector<std::string>{"Trying to set a non supported resource view type!",
                                                     "Unable to get shader resource view"}));
  _dc->Draw(6, 0);
  EXPECT_EQ(PixelAt(rt, 4, 4), RED) << "the first view must not have been bound either";
}

TEST_F(ContextTest, UnorderedAccessViewOfATextureIsRefusedAndTheEarlierOneStays) {
  constexpr uint32_t N = 8;
  std::vector<uint8_t> rgba;
  for (uint32_t y = 0; y < N; ++y) {
    for (uint32_t x = 0; x < N; ++x) rgba.insert(rgba.end(), {uint8_t(x * 32), uint8_t(y * 32), 0, 255});
  }
  const ObjectHandle source = MakeTexture(N, N, rgba);
  const ObjectHandle destination = Pooled(N, N, DXGI_FORMAT_R16G16B16A16_FLOAT, RT_READ_WRITE);
  // Black is the starting value, so a dispatch that wrote elsewhere would show. The target is then
  // unbound because a resource can't be bound for output and for unordered access at the same
  // time.
  _ctx->SetRenderTarget(destination, ObjectHandle{}, BLACK.data());
  _dc->OMSetRenderTargets(0, nullptr, nullptr);

  _ctx->SetUnorderedAccessView(destination);
  _log.clear();
  _ctx->SetUnorderedAccessView(source);
  EXPECT_EQ(Logged(Warning), std::vector<std::string>{"Trying to set an unsupported UAV type!"});

  // Transposes the source into whatever unordered-access view is bound.
  _post->_cbBlur._data = {int32_t(N), int32_t(N), 0.0f};
  _post->_cbBlur.Set(_ctx, Compute);
  _ctx->SetShaderResource(source, Compute);
  _dc->CSSetShader(g_Graphics->GetComputeShader(_post->_csCopyTranspose));
  // A single thread group has to cover all 64 texels for the checks below to hold.
  _dc->Dispatch(1, 1, 1);
  const std::vector<float> pixels = Read(destination);
  for (uint32_t y = 0; y < N; ++y) {
    for (uint32_t x = 0; x < N; ++x) {
      // Source red is 32x and green 32y, so transposing swaps them. Destination (2, 5) takes
      // source (5, 2): red 160, which is 5 * 32, and green 64, which is 2 * 32.
      EXPECT_NEAR(PixelOf(pixels, N, x, y)[0], float(y * 32) / 255.0f, 2e-3f) << x << "," << y;
      EXPECT_NEAR(PixelOf(pixels, N, x, y)[1], float(x * 32) / 255.0f, 2e-3f) << x << "," << y;
    }
  }
  // Raw bindings outlive the test body, so slot 0 is emptied for both views; a texture still bound
  // for writing could not be read as an input by a later pass.
  UnorderedAccessView* none = nullptr;
  _dc->CSSetUnorderedAccessViews(0, 1, &none, nullptr);
  ShaderResourceView* noView = nullptr;
  _dc->CSSetShaderResources(0, 1, &noView);
}

}  // namespace
}  // namespace kelv::test
