// The layer skips binding what OpenGL already holds. These draws repeat the same state after a
// clear changed the OpenGL state the cached bindings stand for (clears open every write mask), and
// must draw exactly as the first draw did.

#include "gpu/gpu_fixture.hpp"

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

}  // namespace
}  // namespace kelv::gpu
