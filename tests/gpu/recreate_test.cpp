// Objects destroyed and made again while the context runs. OpenGL gives a freed name out again and
// the allocator a freed address, so a new object can look like the old one to whatever remembers
// names or addresses. Each case draws bundle A into one target (every binding is remembered then),
// releases one of its objects, makes another of the kind that takes the freed name or address,
// binds it and draws into the fixture's target: the pixel must show the new object. The freed name
// comes back from the driver (gpu_fixture.hpp), or for vertex arrays from a table of names over it
// (reused_vertex_array_names.hpp); the freed address from the allocator (ReusedAddress).

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>

#include "gpu/bundle_fixture.hpp"
#include "gpu/reused_vertex_array_names.hpp"

namespace kelv::gpu {
namespace {

// The OpenGL name or address the released object had, and the one its successor got.
struct Identities {
  uintptr_t freed = 0, taken = 0;
};

class RecreateTest;

struct RecreateCase {
  const char* name;
  Identities (RecreateTest::*replace)();
  Rgba expected;  // at L
};

void PrintTo(const RecreateCase& c, std::ostream* os) {
  *os << c.name;
}

uintptr_t Address(const void* object) {
  return reinterpret_cast<uintptr_t>(object);
}

// While it lives, the next object of `size` bytes to be freed is the next one handed out again.
// The allocator keeps a few freed blocks of each size and hands out the one freed last; taking the
// blocks it keeps leaves none but the next one freed.
class ReusedAddress {
 public:
  explicit ReusedAddress(size_t size) {
    for (void*& block : _taken) block = std::malloc(size);
  }
  ~ReusedAddress() {
    for (void* block : _taken) std::free(block);
  }
  ReusedAddress(const ReusedAddress&) = delete;
  ReusedAddress& operator=(const ReusedAddress&) = delete;

 private:
  void* _taken[16];
};

class RecreateTest : public BundleTest, public ::testing::WithParamInterface<RecreateCase> {
 public:
  // The bundles' vertex arrays are named through the table.
  void SetUp() override {
    BundleTest::SetUp();
    _names = std::make_unique<ReusedVertexArrayNames>();
    _device->Release(_layout);
    ASSERT_TRUE(MakeLayout(&_layout));
  }
  void TearDown() override {
    BundleTest::TearDown();
    _names.reset();
  }

  Identities ReplaceVertices() {
    const uintptr_t freed = _a.vertices->_glBuffer;
    _device->Release(_a.vertices);
    _a.vertices = Vertices(Rect(-1, 1, false, 1.25f, 0.75f));  // row 1
    return {freed, _a.vertices->_glBuffer};
  }
  Identities ReplaceTint() {
    const uintptr_t freed = _a.tint->_glBuffer;
    _device->Release(_a.tint);
    _a.tint = Tint({0.2f, 1, 1, 1});
    return {freed, _a.tint->_glBuffer};
  }
  Identities ReplaceTexture() {
    const uintptr_t freed = _a.texture->_glTexture;
    _device->Release(_a.view);
    _device->Release(_a.texture);
    _a.texture = Texture({{{0, 51, 51, 255}, {}, {}, {}}}, &_a.view);
    return {freed, _a.texture->_glTexture};
  }
  Identities ReplaceSampler() {
    const uintptr_t freed = _a.sampler->_glSampler;
    _device->Release(_a.sampler);
    _a.sampler = Sampler(D3D11_TEXTURE_ADDRESS_CLAMP);
    return {freed, _a.sampler->_glSampler};
  }
  Identities ReplaceLayout() {
    const uintptr_t freed = _layout->_glVertexArray;
    _device->Release(_layout);
    EXPECT_TRUE(MakeLayout(&_layout));
    return {freed, _layout->_glVertexArray};
  }
  Identities ReplaceBlend() {
    const uintptr_t freed = Address(_a.blend);
    const ReusedAddress reuse(sizeof(BlendState));
    _device->Release(_a.blend);
    BlendDesc alphaOnly;
    alphaOnly.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALPHA;
    EXPECT_TRUE(_device->CreateBlendState(&alphaOnly, &_a.blend));
    return {freed, Address(_a.blend)};
  }
  Identities ReplaceRasterizer() {
    const uintptr_t freed = Address(_a.rasterizer);
    const ReusedAddress reuse(sizeof(RasterizerState));
    _device->Release(_a.rasterizer);
    RasterizerDesc cullBack;
    EXPECT_TRUE(_device->CreateRasterizerState(&cullBack, &_a.rasterizer));
    return {freed, Address(_a.rasterizer)};
  }
  Identities ReplaceDepth() {
    const uintptr_t freed = Address(_a.depth);
    const ReusedAddress reuse(sizeof(DepthStencilState));
    _device->Release(_a.depth);
    DepthStencilDesc never;
    never.DepthFunc = D3D11_COMPARISON_NEVER;
    EXPECT_TRUE(_device->CreateDepthStencilState(&never, &_a.depth));
    return {freed, Address(_a.depth)};
  }

 protected:
  std::unique_ptr<ReusedVertexArrayNames> _names;
  Bundle _a;
};

TEST_P(RecreateTest, TheNewObjectIsBound) {
  _a = MakeA();
  RenderTargetView* first = nullptr;
  Texture2D* firstTexture = MakeTarget(DXGI_FORMAT_R8G8B8A8_UNORM, &first);
  const float cleared[4] = {};
  _context->ClearRenderTargetView(first, cleared);
  _context->OMSetRenderTargets(1, &first, _dsv);
  Bind(_a);
  _context->Draw(_a.vertexCount, 0);
  ASSERT_EQ(Pixel(L, Y, firstTexture), A_COLOUR);

  const Identities identities = (this->*GetParam().replace)();
  ASSERT_EQ(identities.taken, identities.freed) << "the new object must take the freed name or address";
  Bind(_a);
  _context->OMSetRenderTargets(1, &_rtv, _dsv);
  _context->Draw(_a.vertexCount, 0);
  EXPECT_EQ(Pixel(L, Y), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Released, RecreateTest,
    ::testing::Values(RecreateCase{"VertexBuffer", &RecreateTest::ReplaceVertices, {51, 0, 51, 255}},
                      RecreateCase{"ConstantBuffer", &RecreateTest::ReplaceTint, {51, 255, 51, 255}},
                      RecreateCase{"Texture", &RecreateTest::ReplaceTexture, {0, 51, 51, 255}},
                      RecreateCase{"Sampler", &RecreateTest::ReplaceSampler, {255, 51, 255, 255}},
                      RecreateCase{"InputLayout", &RecreateTest::ReplaceLayout, A_COLOUR},
                      RecreateCase{"BlendState", &RecreateTest::ReplaceBlend, {0, 0, 0, 255}},
                      RecreateCase{"RasterizerState", &RecreateTest::ReplaceRasterizer, CLEARED},
                      RecreateCase{"DepthStencilState", &RecreateTest::ReplaceDepth, CLEARED}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes lines, so a triangle list cannot feed it; and one that takes triangles.
constexpr const char* GS_LINES = R"(#version 450
layout(lines) in;
layout(line_strip, max_vertices = 2) out;
in gl_PerVertex { vec4 gl_Position; } gl_in[];
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) in vec4 vColorIn[];
layout(location = 0) out vec4 vColor;
void main() {
  for (int i = 0; i < 2; ++i) { gl_Position = gl_in[i].gl_Position; vColor = vColorIn[i]; EmitVertex(); }
}
)";
constexpr const char* GS_TRIANGLES = R"(#version 450
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in gl_PerVertex { vec4 gl_Position; } gl_in[];
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) in vec4 vColorIn[];
layout(location = 0) out vec4 vColor;
void main() {
  for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; vColor = vColorIn[i]; EmitVertex(); }
}
)";

// The pipeline check keeps its verdict per combination of shader addresses. A geometry shader
// that cannot run with triangles has its draws skipped; one that can, made at its address after
// it was released, must be checked anew and draw.
TEST_F(GpuTest, AShaderMadeAtTheAddressOfARefusedOneIsCheckedAgain) {
  BindPosColor(FullQuad(0.5f, 0, 1, 0));
  const std::vector<uint8_t> lines = Container(ShaderStage::Geometry, GS_LINES);
  const std::vector<uint8_t> triangles = Container(ShaderStage::Geometry, GS_TRIANGLES);
  GeometryShader* refused = nullptr;
  ASSERT_TRUE(_device->CreateGeometryShader(lines.data(), lines.size(), nullptr, &refused));
  _context->GSSetShader(refused);
  _context->Draw(6, 0);
  _expectedErrors = 1;  // the refused combination
  ASSERT_EQ(Pixel(8, 8), (Rgba{0, 0, 0, 0}));

  const uintptr_t freed = Address(refused);
  GeometryShader* usable = nullptr;
  {
    const ReusedAddress reuse(sizeof(GeometryShader));
    _device->Release(refused);
    ASSERT_TRUE(_device->CreateGeometryShader(triangles.data(), triangles.size(), nullptr, &usable));
  }
  ASSERT_EQ(Address(usable), freed) << "the new shader must take the freed address";
  _context->GSSetShader(usable);
  _context->Draw(6, 0);
  EXPECT_EQ(Pixel(8, 8), (Rgba{0, 255, 0, 255}));
}

}  // namespace
}  // namespace kelv::gpu
