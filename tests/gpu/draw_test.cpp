// Drawing: winding and culling, the upper-left origin, viewports, topologies, indexed draws.

#include "gpu/gpu_fixture.hpp"

namespace kelv::gpu {
namespace {

constexpr Rgba RED{255, 0, 0, 255};
// Alpha 0 matches the clear colour from SetUp, so an exact comparison tells an untouched pixel
// from black that was drawn with alpha 1.
constexpr Rgba BLACK{0, 0, 0, 0};

// Pixel centre (x + 0.5, y + 0.5) of the target in normalised device coordinates.
float NdcX(float x) { return (x + 0.5f) / (GpuTest::SIZE / 2.0f) - 1.0f; }
// Rows count from the top while device y points up, hence the subtraction. With SIZE 16, row 4
// gives 1 - 4.5 / 8 = 0.4375. Passing -0.5 gives exactly 1, the top edge, and 15.5 gives -1, the
// bottom edge.
float NdcY(float y) { return 1.0f - (y + 0.5f) / (GpuTest::SIZE / 2.0f); }

// One combination of screen winding, cull mode and front-face rule, with whether the triangle
// should survive it.
struct CullCase {
  bool clockwise;
  CullMode cull;
  bool frontCounterClockwise;
  bool visible;
};

class CullTest : public GpuTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, WindingOnScreenDecidesTheFace) {
  const CullCase& c = GetParam();
  // Top centre, bottom right, bottom left: clockwise as seen on screen.
  std::vector<Vertex> triangle = {{0, 0.9f, 0.5f, 1, 0, 0, 1}, {0.9f, -0.9f, 0.5f, 1, 0, 0, 1},
                                  {-0.9f, -0.9f, 0.5f, 1, 0, 0, 1}};
  // Swapping two vertices reverses the winding and leaves the covered area unchanged, so culling
  // alone can alter the result.
  if (!c.clockwise) std::swap(triangle[1], triangle[2]);
  BindPosColor(triangle);
  RasterizerDesc desc;
  desc.CullMode = c.cull;
  desc.FrontCounterClockwise = c.frontCounterClockwise;
  RasterizerState* state = nullptr;
  ASSERT_TRUE(_device->CreateRasterizerState(&desc, &state));
  _context->RSSetState(state);
  _context->Draw(3, 0);
  // The centre of pixel (8, 8) is at about (0.06, -0.06) in device coordinates, well inside the
  // triangle for both windings.
  EXPECT_EQ(Pixel(8, 8), c.visible ? RED : BLACK);
}

// The first six cases take clockwise as front and cover each cull mode with both windings. The
// last two set FrontCounterClockwise, which swaps the outcome of back-face culling.
INSTANTIATE_TEST_SUITE_P(
    Cases, CullTest,
    ::testing::Values(CullCase{true, D3D11_CULL_BACK, false, true},
                      CullCase{false, D3D11_CULL_BACK, false, false},
                      CullCase{true, D3D11_CULL_FRONT, false, false},
                      CullCase{false, D3D11_CULL_FRONT, false, true},
                      CullCase{true, D3D11_CULL_NONE, false, true},
                      CullCase{false, D3D11_CULL_NONE, false, true},
                      CullCase{true, D3D11_CULL_BACK, true, false},
                      CullCase{false, D3D11_CULL_BACK, true, true}));

TEST_F(GpuTest, NullRasterizerStateCullsCounterClockwiseTriangles) {
  std::vector<Vertex> triangle = {{0, 0.9f, 0.5f, 1, 0, 0, 1}, {-0.9f, -0.9f, 0.5f, 1, 0, 0, 1},
                                  {0.9f, -0.9f, 0.5f, 1, 0, 0, 1}};
  BindPosColor(triangle);
  // No rasterizer state has been set by this point, so the draw runs with the context's default.
  // The triangle covers pixel (8, 8) and would turn it red if it were not culled.
  _context->Draw(3, 0);
  EXPECT_EQ(Pixel(8, 8), BLACK);
}

// In pixels the corners are (0, 0), (8, 0) and (0, 8). A vertical flip would light (1, 15)
// instead, and a horizontal one (15, 0), so the two black checks catch either mistake.
TEST_F(GpuTest, TopLeftQuadrantLandsInRowZero) {
  BindPosColor({{-1, 1, 0.5f, 1, 0, 0, 1}, {0, 1, 0.5f, 1, 0, 0, 1}, {-1, 0, 0.5f, 1, 0, 0, 1}});
  _context->Draw(3, 0);
  EXPECT_EQ(Pixel(0, 0), RED);
  EXPECT_EQ(Pixel(1, 1), RED);
  EXPECT_EQ(Pixel(1, SIZE - 1), BLACK);
  EXPECT_EQ(Pixel(SIZE - 1, 0), BLACK);
}

TEST_F(GpuTest, PixelPositionsAndTextureRowsGrowDownward) {
  // Left half: red above the middle row by pixel position. Right half: texture row 0 (green)
  // sampled at the top, row 1 (blue) at the bottom.
  const uint8_t texels[] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  Texture2DDesc desc;
  desc.Width = desc.Height = 2;
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  // The row pitch is 8 bytes: two texels of four bytes each.
  SubresourceData data{texels, 8, 0};
  Texture2D* texture = nullptr;
  ASSERT_TRUE(_device->CreateTexture2D(&desc, &data, &texture));
  ShaderResourceView* srv = nullptr;
  ASSERT_TRUE(_device->CreateShaderResourceView(texture, nullptr, &srv));

  _context->VSSetShader(MakeVs(VS_FULLSCREEN));
  _context->PSSetShader(MakePs(R"(#version 450
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColor;
layout(binding = 16) uniform sampler2D tex;
void main() {
  if (gl_FragCoord.x < 8.0) outColor = gl_FragCoord.y < 8.0 ? vec4(1, 0, 0, 1) : vec4(0, 0, 0, 1);
  else outColor = texture(tex, vUv);
}
)",
                               {{BindingKind::SampledTexture, 0, 0, 16}}));
  _context->PSSetShaderResources(0, 1, &srv);
  _context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  // VS_FULLSCREEN derives its six corners from the vertex index, so no vertex buffer or input
  // layout is needed.
  _context->Draw(6, 0);
  EXPECT_EQ(Pixel(2, 0), RED);
  // Alpha 255 shows that the shader wrote this black; the clear would have left 0.
  EXPECT_EQ(Pixel(2, SIZE - 1), (Rgba{0, 0, 0, 255}));
  // Row 0 samples at v = 0.5 / 16, above the centre of the first texel row at 0.25, and row 15
  // lies as far below the second. Clamped sampling therefore returns one pure colour at each end,
  // even with linear filtering.
  EXPECT_EQ(Pixel(12, 0), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(Pixel(12, SIZE - 1), (Rgba{0, 0, 255, 255}));
}

// The viewport spans columns 8 to 15 and rows 0 to 7. Counting its y from the bottom would light
// (12, 12) instead of (12, 3).
TEST_F(GpuTest, ViewportTopLeftCountsFromTheTop) {
  BindPosColor(FullQuad(0.5f, 1, 0, 0));
  Viewport topRight{8, 0, 8, 8, 0, 1};
  _context->RSSetViewports(1, &topRight);
  _context->Draw(6, 0);
  EXPECT_EQ(Pixel(12, 3), RED);
  EXPECT_EQ(Pixel(3, 3), BLACK);
  EXPECT_EQ(Pixel(12, 12), BLACK);
}

struct TopologyCase {
  PrimitiveTopology topology;
  std::vector<std::array<float, 2>> pixels;  // vertex positions as pixel centres
  // Each is an x, y pair: a pixel the primitives must cover and one they must leave at the clear
  // colour.
  std::array<int, 2> lit, unlit;
};

class TopologyTest : public GpuTest, public ::testing::WithParamInterface<TopologyCase> {};

TEST_P(TopologyTest, DrawsItsPrimitives) {
  const TopologyCase& c = GetParam();
  std::vector<Vertex> vertices;
  for (auto [x, y] : c.pixels) vertices.push_back({NdcX(x), NdcY(y), 0.5f, 1, 0, 0, 1});
  BindPosColor(vertices);
  _context->IASetPrimitiveTopology(c.topology);
  _context->Draw(uint32_t(vertices.size()), 0);
  EXPECT_EQ(Pixel(c.lit[0], c.lit[1]), RED);
  EXPECT_EQ(Pixel(c.unlit[0], c.unlit[1]), BLACK);
}

// Coordinates of -1 and 16 run a line past both edges, and half values put corners on pixel edges.
// The lit pixels depend on the topology: (12, 10) lies on the second segment of the line strip,
// and (1, 14) in the second triangle of the triangle strip, so neither lights if the strip stops
// after its first primitive.
INSTANTIATE_TEST_SUITE_P(
    Cases, TopologyTest,
    ::testing::Values(
        TopologyCase{D3D11_PRIMITIVE_TOPOLOGY_LINELIST, {{-1, 4}, {16, 4}}, {8, 4}, {8, 8}},
        TopologyCase{D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP, {{-1, 4}, {12, 4}, {12, 14}},
                     {12, 10}, {4, 10}},
        // The strip's second triangle winds the other way round and still counts as clockwise.
        TopologyCase{D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP,
                     {{-0.5f, -0.5f}, {7.5f, -0.5f}, {-0.5f, 15.5f}, {7.5f, 15.5f}},
                     {1, 14}, {12, 8}},
        TopologyCase{D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST,
                     {{-0.5f, -0.5f}, {15.5f, -0.5f}, {-0.5f, 15.5f}}, {1, 1}, {14, 14}}));

class IndexFormatTest : public GpuTest, public ::testing::WithParamInterface<Format> {};

TEST_P(IndexFormatTest, DrawIndexedAddsBaseVertexAndStartIndex) {
  // Left half red (vertices 0-3), right half green (vertices 4-7).
  std::vector<Vertex> vertices = {
      {-1, 1, 0.5f, 1, 0, 0, 1}, {0, 1, 0.5f, 1, 0, 0, 1}, {-1, -1, 0.5f, 1, 0, 0, 1},
      {0, -1, 0.5f, 1, 0, 0, 1}, {0, 1, 0.5f, 0, 1, 0, 1}, {1, 1, 0.5f, 0, 1, 0, 1},
      {0, -1, 0.5f, 0, 1, 0, 1}, {1, -1, 0.5f, 0, 1, 0, 1}};
  BindPosColor(vertices);
  // Index 0 is padding so that the quad starts at index 1.
  const uint32_t indices32[] = {9, 0, 1, 2, 2, 1, 3};
  const uint16_t indices16[] = {9, 0, 1, 2, 2, 1, 3};
  const bool shortIndices = GetParam() == DXGI_FORMAT_R16_UINT;
  // The cast gives both branches the type const void*. The seven indices take 14 bytes as 16-bit
  // values and 28 as 32-bit ones.
  Buffer* ib = MakeBuffer(D3D11_BIND_INDEX_BUFFER,
                          shortIndices ? static_cast<const void*>(indices16) : indices32,
                          shortIndices ? sizeof(indices16) : sizeof(indices32));
  _context->IASetIndexBuffer(ib, GetParam(), 0);
  // Starting at index 1 reads 0, 1, 2, 2, 1, 3, and adding base vertex 4 gives 4, 5, 6, 6, 5, 7,
  // the green quad. Without the base vertex the red quad would cover (3, 8) instead.
  _context->DrawIndexed(6, 1, 4);
  EXPECT_EQ(Pixel(12, 8), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(Pixel(3, 8), BLACK);
}

INSTANTIATE_TEST_SUITE_P(Formats, IndexFormatTest,
                         ::testing::Values(DXGI_FORMAT_R16_UINT, DXGI_FORMAT_R32_UINT));

}  // namespace
}  // namespace kelv::gpu
