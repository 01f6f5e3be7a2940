// The layer skips binding what OpenGL already holds. These draws repeat the same state after a
// clear changed the OpenGL state the cached bindings stand for (clears open every write mask), or
// switch between two bundles that differ in every binding, with a dispatch or a present between
// draws, and must draw exactly as if every binding were made anew.

#include <string>

#include "gpu/bundle_fixture.hpp"
#include "gpu/swap_chain.hpp"

namespace kelv::gpu {
namespace {

constexpr Rgba GREEN{0, 255, 0, 255};
constexpr Rgba RED{255, 0, 0, 255};
constexpr float GREY[4] = {0.5f, 0.5f, 0.5f, 0.5f};

TEST_F(GpuTest, AColourClearDoesNotOpenTheWriteMaskOfTheNextDrawWithTheSameState) {
  BindPosColor(FullQuad(0.5f, 1, 1, 1));
  BlendDesc desc;
  desc.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALPHA;
  BlendState* alphaOnly = nullptr;
  ASSERT_TRUE(_device->CreateBlendState(&desc, &alphaOnly));
  _context->OMSetBlendState(alphaOnly, nullptr, 0xFFFFFFFF);
  for (int draw = 0; draw < 2; ++draw) {
    SCOPED_TRACE(draw == 0 ? "first draw" : "after a clear, the same state");
    _context->ClearRenderTargetView(_rtv, GREY);
    _context->ClearDepthStencilView(_dsv, D3D11_CLEAR_DEPTH, 1.0f, 0);
    _context->Draw(6, 0);
    EXPECT_EQ(Pixel(8, 8), (Rgba{128, 128, 128, 255}));
  }
}

TEST_F(GpuTest, ADepthClearDoesNotMakeTheNextDrawWithTheSameStateWriteDepth) {
  std::vector<Vertex> quads = FullQuad(0.5f, 1, 0, 0);
  for (const Vertex& v : FullQuad(0.7f, 0, 1, 0)) quads.push_back(v);
  BindPosColor(quads);
  DepthStencilDesc testOnly;
  testOnly.DepthEnable = true;
  testOnly.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;
  testOnly.DepthFunc = D3D11_COMPARISON_LESS;
  DepthStencilDesc testAndWrite = testOnly;
  testAndWrite.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
  DepthStencilState *noWrite = nullptr, *write = nullptr;
  ASSERT_TRUE(_device->CreateDepthStencilState(&testOnly, &noWrite));
  ASSERT_TRUE(_device->CreateDepthStencilState(&testAndWrite, &write));

  // The near red quad is drawn without writing depth, twice, with a depth clear between: the far
  // green quad then still passes the test against the cleared depth.
  _context->OMSetDepthStencilState(noWrite, 0);
  _context->Draw(6, 0);
  _context->ClearDepthStencilView(_dsv, D3D11_CLEAR_DEPTH, 1.0f, 0);
  _context->Draw(6, 0);
  EXPECT_EQ(Pixel(8, 8), RED);
  _context->OMSetDepthStencilState(write, 0);
  _context->Draw(6, 6);
  EXPECT_EQ(Pixel(8, 8), GREEN);
}

// What runs between the draws of an A-B-A switch: nothing, a compute dispatch that binds other
// objects at the same binding points, or a swap chain's present (which binds the window's
// framebuffer and opens the write mask).
class BundleSwitchTest : public BundleTest, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    if (GetParam() == "dispatch") MakeDispatch();
    if (GetParam() == "present") MakePresent();
  }
  void TearDown() override {
    delete _swapChain;
    if (_window) DestroyWindow(_window);
    BundleTest::TearDown();
  }

  void MakeDispatch() {
    const std::vector<uint8_t> bytes = Container(ShaderStage::Compute, R"(#version 450
layout(local_size_x = 1) in;
layout(binding = 0) uniform sampler2D source;
layout(std140, binding = 0) uniform Scale { vec4 scale; };
layout(binding = 0) writeonly uniform image2D target;
void main() { imageStore(target, ivec2(0), texelFetch(source, ivec2(1, 0), 0) * scale); }
)",
                                                 {},
                                                 {{BindingKind::LoadedTexture, 0, 0, 0},
                                                  {BindingKind::ConstantBuffer, 0, 0, 0},
                                                  {BindingKind::Image, 0, 0, 0}});
    ASSERT_TRUE(_device->CreateComputeShader(bytes.data(), bytes.size(), nullptr, &_cs));
    _written = MakeTarget(DXGI_FORMAT_R8G8B8A8_UNORM, nullptr, D3D11_BIND_UNORDERED_ACCESS);
    ASSERT_TRUE(_device->CreateUnorderedAccessView(_written, nullptr, &_uav));
    _source = Texture({{{0, 0, 0, 0}, {255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}}}, &_sourceView);
    _scale = Tint({0.2f, 0.4f, 1, 1});
  }

  void MakePresent() {
    WindowDesc windowDesc;
    windowDesc.title = "rebind test";
    windowDesc.width = windowDesc.height = SIZE;
    _window = CreateAppWindow(windowDesc);
    ASSERT_NE(_window, nullptr);
    SwapChainDesc desc;
    desc.BufferDesc.Width = desc.BufferDesc.Height = SIZE;
    desc.OutputWindow = _window;
    ASSERT_TRUE(CreateSwapChain(_device, &desc, &_swapChain));
  }

  void Interlude() {
    if (_cs) {
      _context->CSSetShader(_cs);
      _context->CSSetShaderResources(0, 1, &_sourceView);
      _context->CSSetConstantBuffers(0, 1, &_scale);
      _context->CSSetUnorderedAccessViews(0, 1, &_uav, nullptr);
      _context->Dispatch(1, 1, 1);
      EXPECT_EQ(Pixel(0, 0, _written), (Rgba{51, 102, 255, 255})) << "what the dispatch wrote";
    }
    if (_swapChain) {
      EXPECT_TRUE(_swapChain->Present(0, 0));
    }
  }

  ComputeShader* _cs = nullptr;
  Texture2D *_written = nullptr, *_source = nullptr;
  UnorderedAccessView* _uav = nullptr;
  ShaderResourceView* _sourceView = nullptr;
  Buffer* _scale = nullptr;
  HWND _window = nullptr;
  SwapChain* _swapChain = nullptr;
};

// Each bundle is drawn twice in a row (the interlude must not leave the second draw reading what
// it bound), then the other. The target starts cleared to CLEARED; nothing clears it between the
// draws, since a clear makes the next draw set its blend state again whatever the cache says.
TEST_P(BundleSwitchTest, EachDrawReadsItsOwnBundle) {
  const Bundle a = MakeA(), b = MakeB();
  const struct {
    const char* name;
    const Bundle& bundle;
    Rgba left, right;
  } steps[] = {{"A", a, A_COLOUR, A_COLOUR},
               {"A again", a, A_COLOUR, A_COLOUR},
               {"B", b, A_THEN_B, A_COLOUR},
               {"B again, added once more", b, {255, 255, 153, 255}, A_COLOUR},
               {"A after B", a, A_COLOUR, A_COLOUR}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    Bind(step.bundle);
    _context->Draw(step.bundle.vertexCount, 0);
    EXPECT_EQ(Pixel(L, Y), step.left);
    EXPECT_EQ(Pixel(R, Y), step.right);
    Interlude();
  }
}

INSTANTIATE_TEST_SUITE_P(Between, BundleSwitchTest, ::testing::Values("nothing", "dispatch", "present"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace kelv::gpu
