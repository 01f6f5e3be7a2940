// Point lists: single pixels without a geometry stage, and points a geometry shader grows into
// screen-facing quads, the way every particle system of the demo draws. The shaders go through the
// real HLSL compiler, so a translation the OpenGL pipeline cannot link shows up here.

#include "gpu/gpu_fixture.hpp"
#include "shader_compiler/hlsl_compiler.hpp"

namespace kelv::gpu {
namespace {

// Pixel centre (x + 0.5, y + 0.5) of the target in normalised device coordinates.
float NdcX(float x) { return (x + 0.5f) / (GpuTest::SIZE / 2.0f) - 1.0f; }
float NdcY(float y) { return 1.0f - (y + 0.5f) / (GpuTest::SIZE / 2.0f); }

struct Point {
  float x, y, z;
  float r, g, b, a;
};

// A point list without a geometry stage: the vertex shader places each point itself.
constexpr const char* HLSL_POINTS = R"(
struct Lit { float4 pos : SV_Position; float4 color : COLOR0; };
Lit VsPoint(float3 pos : POSITION, float4 color : COLOR) {
  Lit o;
  o.pos = float4(pos, 1.0);
  o.color = color;
  return o;
}
float4 PsPoint(Lit v) : SV_Target { return v.color; }
)";

// The particle shape: the vertex stage only passes the point on (no SV_Position), the geometry
// stage emits a four-vertex strip around it, half-size taken from a constant block.
constexpr const char* HLSL_SPRITES = R"(
cbuffer Sprite : register(b0) { float4 halfSize; };
struct ParticlePoint { float3 pos : TEXCOORD0; float4 color : TEXCOORD1; };
struct SpriteVertex { float4 pos : SV_Position; float2 uv : TEXCOORD0; float4 color : TEXCOORD1; };

ParticlePoint VsSprite(float3 pos : POSITION, float4 color : COLOR) {
  ParticlePoint p;
  p.pos = pos;
  p.color = color;
  return p;
}

[maxvertexcount(4)]
void GsSprite(point ParticlePoint input[1], inout TriangleStream<SpriteVertex> stream) {
  if (input[0].color.a <= 0.0) return;
  static const float2 corners[4] = {float2(-1, 1), float2(1, 1), float2(-1, -1), float2(1, -1)};
  for (int i = 0; i < 4; ++i) {
    SpriteVertex v;
    v.pos = float4(input[0].pos.xy + corners[i] * halfSize.xy, input[0].pos.z, 1.0);
    v.uv = corners[i] * float2(0.5, -0.5) + 0.5;
    v.color = input[0].color;
    stream.Append(v);
  }
  stream.RestartStrip();
}

// Alpha tells the halves of a quad apart, so the texture coordinates are seen to arrive.
float4 PsSprite(SpriteVertex v) : SV_Target {
  return float4(v.color.rgb, v.uv.x > 0.5 ? 1.0 : 0.2);
}
)";

std::vector<uint8_t> CompileEntry(const char* source, const char* entry, ShaderStage stage) {
  const shaderc::CompileOutput out = shaderc::CompileHlsl({"points.hlsl", source, entry, stage});
  EXPECT_TRUE(out.ok) << entry << ": " << out.message;
  return out.ok ? WriteShaderContainer(out.container) : std::vector<uint8_t>{};
}

class PointTest : public GpuTest {
 protected:
  // Compiles the vertex and pixel entries (and the geometry entry, when named), binds them with an
  // input layout of POSITION and COLOR, and a point-list vertex buffer of the given points.
  void BindPoints(const char* source, const char* vs, const char* gs, const char* ps,
                  const std::vector<Point>& points) {
    const std::vector<uint8_t> vsBytes = CompileEntry(source, vs, ShaderStage::Vertex);
    const std::vector<uint8_t> psBytes = CompileEntry(source, ps, ShaderStage::Pixel);
    ASSERT_FALSE(vsBytes.empty() || psBytes.empty());
    VertexShader* vertexShader = nullptr;
    PixelShader* pixelShader = nullptr;
    ASSERT_TRUE(
        _device->CreateVertexShader(vsBytes.data(), vsBytes.size(), nullptr, &vertexShader));
    ASSERT_TRUE(_device->CreatePixelShader(psBytes.data(), psBytes.size(), nullptr, &pixelShader));
    GeometryShader* geometryShader = nullptr;
    if (gs) {
      const std::vector<uint8_t> gsBytes = CompileEntry(source, gs, ShaderStage::Geometry);
      ASSERT_FALSE(gsBytes.empty());
      ASSERT_TRUE(_device->CreateGeometryShader(gsBytes.data(), gsBytes.size(), nullptr,
                                                &geometryShader));
    }
    const InputElementDesc elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT}};
    InputLayout* layout = nullptr;
    ASSERT_TRUE(_device->CreateInputLayout(elements, 2, vsBytes.data(), vsBytes.size(), &layout));
    Buffer* vb = MakeBuffer(D3D11_BIND_VERTEX_BUFFER, points.data(),
                            uint32_t(points.size() * sizeof(Point)));
    const uint32_t stride = sizeof(Point), offset = 0;
    _context->IASetInputLayout(layout);
    _context->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    _context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST);
    _context->VSSetShader(vertexShader);
    _context->GSSetShader(geometryShader);
    _context->PSSetShader(pixelShader);
  }

  // Pixels whose colour is not black, as (x, y) pairs.
  std::vector<std::array<int, 2>> LitPixels() {
    const std::vector<uint8_t> pixels = ReadPixels();
    std::vector<std::array<int, 2>> lit;
    for (int y = 0; y < int(SIZE); ++y)
      for (int x = 0; x < int(SIZE); ++x)
        if (std::memcmp(&pixels[(size_t(y) * SIZE + size_t(x)) * 4], "\0\0\0\0", 4) != 0)
          lit.push_back({x, y});
    return lit;
  }
};

TEST_F(PointTest, PointListWithoutGeometryStageLightsOnePixelPerPoint) {
  BindPoints(HLSL_POINTS, "VsPoint", nullptr, "PsPoint",
             {{NdcX(2), NdcY(3), 0.5f, 1, 0, 0, 1}, {NdcX(12), NdcY(9), 0.5f, 0, 1, 0, 1}});
  _context->Draw(2, 0);
  EXPECT_EQ(Pixel(2, 3), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(12, 9), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(LitPixels(), (std::vector<std::array<int, 2>>{{2, 3}, {12, 9}}));
}

TEST_F(PointTest, GeometryStageGrowsEachPointIntoAQuad) {
  // Half-size of 2 pixels: each point on a pixel corner covers the 4x4 pixels around it.
  const float halfSize[4] = {4.0f / SIZE, 4.0f / SIZE, 0, 0};
  Buffer* constants = MakeBuffer(D3D11_BIND_CONSTANT_BUFFER, halfSize, sizeof(halfSize));
  _context->GSSetConstantBuffers(0, 1, &constants);
  // Points on the corners (4, 4) and (12, 10); the third is dropped by the shader (alpha 0).
  auto corner = [](float x, float y) { return std::array<float, 2>{x / 8.0f - 1, 1 - y / 8.0f}; };
  const auto [ax, ay] = corner(4, 4);
  const auto [bx, by] = corner(12, 10);
  BindPoints(HLSL_SPRITES, "VsSprite", "GsSprite", "PsSprite",
             {{ax, ay, 0.5f, 1, 0, 0, 1}, {bx, by, 0.5f, 0, 0, 1, 1}, {0, 0, 0.5f, 0, 1, 0, 0}});
  _context->Draw(3, 0);

  std::vector<std::array<int, 2>> expected;
  for (int y = 0; y < int(SIZE); ++y)
    for (int x = 0; x < int(SIZE); ++x)
      if ((x >= 2 && x < 6 && y >= 2 && y < 6) || (x >= 10 && x < 14 && y >= 8 && y < 12))
        expected.push_back({x, y});
  EXPECT_EQ(LitPixels(), expected);
  // Colours and texture coordinates come through the geometry stage: u runs left to right across
  // each quad, so its right half is opaque.
  EXPECT_EQ(Pixel(5, 5), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(2, 5), (Rgba{255, 0, 0, 51}));
  EXPECT_EQ(Pixel(13, 8), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(Pixel(10, 11), (Rgba{0, 0, 255, 51}));
}

}  // namespace
}  // namespace kelv::gpu
