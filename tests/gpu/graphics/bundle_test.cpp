// Bundles, input layouts, the blend presets on known colours, the four samplers, and DebugApi.

#include <numeric>

#include "graphics/debug_api.hpp"
#include "gpu/graphics/graphics_fixture.hpp"

namespace kelv::test {
namespace {

using BundleTest = GraphicsTest;

// Asks the buffer itself for its size, which can be larger than the size recorded in GpuObjects
// because of rounding.
uint32_t ByteWidth(ObjectHandle buffer) {
  BufferDesc desc;
  g_Graphics->GetBuffer(buffer)->GetDesc(&desc);
  return desc.ByteWidth;
}

// Names nothing but a pixel shader, so each other value checked here is a default that the bundle
// filled in.
TEST_F(BundleTest, OnlyAPixelShaderGivesDefaultStatesFourSamplersAndNoBuffers) {
  GpuBundle bundle;
  ASSERT_TRUE(bundle.Create(BundleOptions().PixelShader("shaders/out/common", "PsCopy")));
  const GpuObjects& o = bundle.objects;
  EXPECT_TRUE(o._ps);
  EXPECT_FALSE(o._vs || o._gs || o._layout || o._vb || o._ib);
  EXPECT_EQ(o._topology, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);

  const GpuState& s = bundle.state;
  BlendDesc blend;
  g_Graphics->GetBlendState(s._blendState)->GetDesc(&blend);
  EXPECT_FALSE(blend.IndependentBlendEnable) << "no BlendDesc given: the plain default";
  EXPECT_FALSE(blend.RenderTarget[0].BlendEnable);
  DepthStencilDesc depth;
  g_Graphics->GetDepthStencilState(s._depthStencilState)->GetDesc(&depth);
  EXPECT_TRUE(depth.DepthEnable);
  RasterizerDesc raster;
  g_Graphics->GetRasterizerState(s._rasterizerState)->GetDesc(&raster);
  EXPECT_EQ(raster.CullMode, D3D11_CULL_BACK);

  SamplerDesc samplers[4];
  for (int i = 0; i < 4; ++i) {
    // Stops the test before the next line would dereference a null sampler.
    ASSERT_NE(g_Graphics->GetSamplerState(s._samplers[i]), nullptr);
    g_Graphics->GetSamplerState(s._samplers[i])->GetDesc(&samplers[i]);
    EXPECT_EQ(samplers[i].AddressW, D3D11_TEXTURE_ADDRESS_CLAMP);
  }
  // The slot order matters to shaders: 0 is point clamp, 1 linear clamp, 2 wrap and 3 border.
  // SamplerSlotTest below checks the same order by drawing.
  EXPECT_EQ(samplers[0].Filter, D3D11_FILTER_MIN_MAG_MIP_POINT);
  EXPECT_EQ(samplers[0].AddressU, D3D11_TEXTURE_ADDRESS_CLAMP);
  EXPECT_EQ(samplers[1].Filter, D3D11_FILTER_MIN_MAG_MIP_LINEAR);
  EXPECT_EQ(samplers[2].AddressU, D3D11_TEXTURE_ADDRESS_WRAP);
  EXPECT_EQ(samplers[2].AddressV, D3D11_TEXTURE_ADDRESS_WRAP);
  EXPECT_EQ(samplers[3].AddressU, D3D11_TEXTURE_ADDRESS_BORDER);
  EXPECT_EQ(samplers[3].AddressV, D3D11_TEXTURE_ADDRESS_BORDER);
}

TEST_F(BundleTest, InputElementsGetPackedOffsetsAndCountedSemanticIndices) {
  std::vector<InputElementDesc> elements = {CD3D11_INPUT_ELEMENT_DESC("SV_POSITION", DXGI_FORMAT_R32G32B32A32_FLOAT),
                                            CD3D11_INPUT_ELEMENT_DESC("TEXCOORD", DXGI_FORMAT_R32G32_FLOAT),
                                            CD3D11_INPUT_ELEMENT_DESC("TEXCOORD", DXGI_FORMAT_R32G32_FLOAT)};
  GpuObjects objects;
  // The elements are passed by pointer and the loader writes offsets and semantic indices back
  // into them, which is what the checks below read.
  ASSERT_TRUE(objects.LoadVertexShader("shaders/out/common.texture", "VsRenderTexture", 0, &elements));
  EXPECT_TRUE(objects._layout);
  EXPECT_EQ(elements[0].AlignedByteOffset, 0u);
  // The first element is four floats, 16 bytes, so the second starts at 16. That one is two
  // floats, 8 bytes, which puts the third at 24.
  EXPECT_EQ(elements[1].AlignedByteOffset, 16u);
  EXPECT_EQ(elements[2].AlignedByteOffset, 24u);
  EXPECT_EQ(elements[0].SemanticIndex, 0u);
  EXPECT_EQ(elements[1].SemanticIndex, 0u);
  // Indices are counted per semantic name: the second TEXCOORD gets 1, while SV_POSITION does not
  // advance the count.
  EXPECT_EQ(elements[2].SemanticIndex, 1u);
}

TEST_F(BundleTest, InputLayoutLackingASemanticTheShaderReadsFails) {
  // The TEXCOORD element used in the test above is left out, so the layout cannot supply all the
  // shader's inputs.
  std::vector<InputElementDesc> elements = {CD3D11_INPUT_ELEMENT_DESC("SV_POSITION", DXGI_FORMAT_R32G32B32A32_FLOAT)};
  GpuObjects objects;
  EXPECT_FALSE(objects.LoadVertexShader("shaders/out/common.texture", "VsRenderTexture", 0, &elements));
  EXPECT_FALSE(objects._layout);
  // The whole load fails together: no vertex shader handle remains when its layout could not be
  // created.
  EXPECT_FALSE(objects._vs);
  const std::vector<std::string> warnings = Logged(Warning);
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0], "Error creating input layout");
  // Both the inner call and the one around it are expected in the log, spelled with their argument
  // names, so a change to that text has to be made here too.
  EXPECT_TRUE(LogContains("[XX] CreateInputLayout(localElementDesc, buf)"));
  EXPECT_TRUE(LogContains("[XX] g_Graphics->LoadVertexShaderFromFile(filename, entryPoint, &_layout, elements)"));
}

TEST_F(BundleTest, BufferSizesRoundUpToSixteenBytes) {
  std::vector<uint32_t> indices(36);
  std::iota(indices.begin(), indices.end(), 0u);
  GpuBundle bundle;
  // One vertex of 12 bytes needs rounding up to 16. The 36 indices of four bytes make 144, already
  // a multiple of 16, and so stay as they are.
  ASSERT_TRUE(bundle.Create(BundleOptions().DynamicVb(1, 12).StaticIb(indices)));
  const GpuObjects& o = bundle.objects;
  EXPECT_EQ(ByteWidth(o._vb), 16u);
  // The recorded size keeps the requested 12 bytes; the padding shows in the device buffer alone.
  EXPECT_EQ(o._vbSize, 12u);
  // A vertex buffer handle carries the vertex stride as its data, while the index buffer handle
  // checked below carries the index format.
  EXPECT_EQ(o._vb.Data(), 12u);
  EXPECT_EQ(ByteWidth(o._ib), 144u);
  EXPECT_EQ(o._ibSize, 144u);
  EXPECT_EQ(o._numIndices, 36);
  EXPECT_EQ(o._ibFormat, DXGI_FORMAT_R32_UINT);
  EXPECT_EQ(o._ib.Data(), uint32_t(DXGI_FORMAT_R32_UINT));
}

TEST_F(BundleTest, DebugApiCreatesLineObjectsOnTheGlobalInstance) {
  // Create works on g_DebugApi and does not allocate it, so it has to fail while that pointer is
  // null.
  EXPECT_FALSE(DebugApi::Create(_ctx)) << "nothing to create without the instance";
  g_DebugApi = new DebugApi();
  EXPECT_TRUE(DebugApi::Create(_ctx));
  const GpuObjects& o = g_DebugApi->_gpuObjects;
  EXPECT_EQ(o._vb.GetType(), ObjectHandle::VertexBuffer);
  // The stride of 28 bytes is three floats of position and four of colour.
  EXPECT_EQ(o._vb.Data(), 28u);
  EXPECT_EQ(o._topology, D3D11_PRIMITIVE_TOPOLOGY_LINELIST);
  EXPECT_EQ(o._numVerts, MAX_VERTS);
  // 28 bytes times 131072 vertices, already a multiple of 16, so no padding is added.
  EXPECT_EQ(ByteWidth(o._vb), 3670016u);
  EXPECT_TRUE(o._layout && o._vs && o._ps);
  EXPECT_EQ(g_DebugApi->_context, _ctx);
  delete g_DebugApi;
  // Cleared so that later tests in this process don't find a dangling pointer.
  g_DebugApi = nullptr;
}

// ------------------------------------------------------------------------------------------------
// Blend presets: one colour drawn over a known one into two float targets.

constexpr Rgba SRC{0.6f, 0.2f, 0.4f, 0.25f};
// The colour both targets are cleared to. Its alpha differs from that of SRC, so a factor taken
// from the wrong alpha changes the result.
constexpr Rgba DST{0.2f, 0.5f, 0.8f, 0.5f};

struct BlendCase {
  const char* name;
  const BlendDesc* preset;  // null: BundleOptions' own default
  // Expected colours after one draw of SRC over DST. For AlphaBlend, red is 0.6 * 0.25 + 0.2 *
  // 0.75 = 0.3, and target 1 stays unblended. For PreMultipliedAlpha, red is 0.6 + 0.2 * 0.75 =
  // 0.75. WeightedBlend adds into target 0 but scales target 1 by 1 - 0.25, so its red is 0.2 *
  // 0.75 = 0.15.
  Rgba target0, target1;
};

// Writes the same colour to both targets, so a difference between them can come from the blend
// state alone.
const char* PS_TWO_TARGETS = R"(#version 450
layout(location = 0) in vec4 vColor;
layout(location = 0) out vec4 target0;
layout(location = 1) out vec4 target1;
void main() { target0 = vColor; target1 = vColor; }
)";

class BlendPresetTest : public GraphicsTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendPresetTest, BlendsKnownColoursAsDescribed) {
  const BlendCase& c = GetParam();
  // Depth testing and culling are off, so neither can reject the triangle and blending alone
  // decides the result.
  BundleOptions options = BundleOptions()
                              .DepthStencilDesc(depthDescDepthDisabled)
                              .RasterizerDesc(rasterizeDescCullNone)
                              .VertexShader("shaders/out/basic", "VsPosColor")
                              .VertexFlags(VF_POS | VF_COLOR)
                              .DynamicVb(3, sizeof(PosCol));
  // Left unset for the null preset, so that case tests the default of BundleOptions.
  if (c.preset) options.BlendDesc(*c.preset);
  GpuBundle bundle;
  ASSERT_TRUE(bundle.Create(options));
  ConstantBuffer<DebugApi::PerFrame> matrices;
  ASSERT_TRUE(matrices.Create());
  // Identity matrices let the vertices below be given directly in clip space.
  matrices._data = {Matrix::Identity(), Matrix::Identity(), Matrix::Identity(), Matrix::Identity()};

  // One triangle over the whole target.
  auto* v = static_cast<PosCol*>(_ctx->MapWriteDiscard(bundle.objects._vb));
  ASSERT_NE(v, nullptr);
  const vec4 colour{SRC[0], SRC[1], SRC[2], SRC[3]};
  // The corners reach to 3, so the long edge just touches the target's top right corner. One
  // triangle thus covers every pixel exactly once, and nothing is blended twice.
  v[0] = {{-1, -1, 0.5f}, colour};
  v[1] = {{-1, 3, 0.5f}, colour};
  v[2] = {{3, -1, 0.5f}, colour};
  _ctx->Unmap(bundle.objects._vb);

  // Float targets keep sums above 1, such as the blue 0.4 + 0.8 = 1.2 of the OneOne preset, which
  // a UNORM format would clamp to 1.
  const ObjectHandle targets[] = {Pooled(4, 4, DXGI_FORMAT_R16G16B16A16_FLOAT, RT_SHADER_RESOURCE),
                                  Pooled(4, 4, DXGI_FORMAT_R16G16B16A16_FLOAT, RT_SHADER_RESOURCE)};
  const float* clears[] = {DST.data(), DST.data()};
  _ctx->SetRenderTargets(targets, 2, ObjectHandle{}, clears);
  _ctx->SetBundle(bundle);
  matrices.Set(_ctx, Vertex);
  // The options name no pixel shader, so it is set by hand once the bundle is bound.
  _dc->PSSetShader(MakePixelShader(PS_TWO_TARGETS));
  _dc->Draw(3, 0);
  // Detaches both targets so that they are no longer bound as outputs when they are read back.
  _dc->OMSetRenderTargets(0, nullptr, nullptr);

  ExpectNear(PixelAt(targets[0], 2, 2), c.target0, 2e-3f, "target 0");
  ExpectNear(PixelAt(targets[1], 2, 2), c.target1, 2e-3f, "target 1");
}

// Without IndependentBlendEnable every target blends as target 0 does.
INSTANTIATE_TEST_SUITE_P(
    Presets, BlendPresetTest,
    ::testing::Values(
        BlendCase{"BundleDefault", nullptr, SRC, SRC},
        BlendCase{"AlphaBlend", &blendDescAlphaBlend, {0.3f, 0.425f, 0.7f, 0.25f}, SRC},
        BlendCase{"OneOne", &blendDescBlendOneOne, {0.8f, 0.7f, 1.2f, 0.25f}, {0.8f, 0.7f, 1.2f, 0.25f}},
        BlendCase{"PreMultipliedAlpha", &blendDescPreMultipliedAlpha, {0.75f, 0.575f, 1.0f, 0.625f},
                  {0.75f, 0.575f, 1.0f, 0.625f}},
        BlendCase{"WeightedBlend", &blendDescWeightedBlend, {0.8f, 0.7f, 1.2f, 0.75f}, {0.15f, 0.375f, 0.6f, 0.375f}},
        BlendCase{"WeightedBlendResolve", &blendDescWeightedBlendResolve, {0.5f, 0.275f, 0.5f, 0.5f},
                  {0.5f, 0.275f, 0.5f, 0.5f}}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------------------------------------
// Samplers: a 4x1 texture read one texture-width to the right of itself, through slot s.

struct SamplerCase {
  const char* name;
  uint32_t slot;
  // One colour for each of the four target pixels, from left to right.
  std::array<Rgba, 4> expected;
};

// The first four are the texels of the test image in order; W is the border colour.
constexpr Rgba R{1, 0, 0, 1}, G{0, 1, 0, 1}, B{0, 0, 1, 1}, Y{1, 1, 0, 1}, W{1, 1, 1, 1};

// Pixels 0 to 3 sample at u = 1.125, 1.375, 1.625 and 1.875. These are the four texel centres
// moved right by one texture width, so even linear filtering returns a single texel or the plain
// border colour, without mixing.
const char* PS_OUTSIDE = R"(#version 450
layout(binding = 16) uniform sampler2D image;
layout(location = 0) out vec4 colour;
void main() { colour = texture(image, vec2((gl_FragCoord.x - 0.5) * 0.25 + 1.125, 0.5)); }
)";

class SamplerSlotTest : public GraphicsTest, public ::testing::WithParamInterface<SamplerCase> {};

TEST_P(SamplerSlotTest, ReadsOutsideTheTextureAsItsSlotSays) {
  const SamplerCase& c = GetParam();
  const ObjectHandle texture = MakeTexture(4, 1, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255});
  // As wide as the texture, so each pixel stands for one sample position.
  const ObjectHandle rt = Pooled(4, 1, DXGI_FORMAT_R8G8B8A8_UNORM, RT_SHADER_RESOURCE);
  _ctx->SetRenderTarget(rt, ObjectHandle{});
  _ctx->SetBundle(_post->_defaultBundle);
  // Pairs texture slot 0 with the sampler slot under test at GLSL binding 16. The default bundle
  // has been bound just before, so this replaces its pixel shader and keeps the rest.
  _dc->PSSetShader(MakePixelShader(PS_OUTSIDE, {{BindingKind::SampledTexture, 0, c.slot, 16}}));
  _ctx->SetShaderResource(texture, Pixel);
  _dc->Draw(6, 0);
  const std::vector<float> pixels = Read(rt);
  for (uint32_t x = 0; x < 4; ++x) ExpectNear(PixelOf(pixels, 4, x, 0), c.expected[x], 1e-2f, "pixel " + std::to_string(x));
}

// Clamping repeats the last texel, yellow, and wrapping returns the image itself. Slots 0 and 1
// look alike here because the samples hit texel centres; the first test in this file tells their
// filters apart.
INSTANTIATE_TEST_SUITE_P(Slots, SamplerSlotTest,
                         ::testing::Values(SamplerCase{"PointClamp", 0, {Y, Y, Y, Y}},
                                           SamplerCase{"LinearClamp", 1, {Y, Y, Y, Y}},
                                           SamplerCase{"LinearWrap", 2, {R, G, B, Y}},
                                           SamplerCase{"LinearBorderWhite", 3, {W, W, W, W}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv::test
