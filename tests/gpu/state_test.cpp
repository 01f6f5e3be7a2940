// State objects: depth test and write, blending (per target, with write masks), samplers.

#include <algorithm>

#include "gpu/gpu_fixture.hpp"

namespace kelv::gpu {
namespace {

// BLACK has alpha 0, unlike the two drawn colours, so a pixel that no quad reached cannot be
// mistaken for one that was painted.
constexpr Rgba GREEN{0, 255, 0, 255};
constexpr Rgba RED{255, 0, 0, 255};
constexpr Rgba BLACK{0, 0, 0, 0};

struct DepthCase {
  const char* name;
  DepthStencilDesc desc;
  float firstZ, secondZ;  // the first quad is green, the second red
  Rgba expected;
};

// Sets the three depth fields and leaves the rest, the stencil part included, at the defaults of
// DepthStencilDesc.
DepthStencilDesc Depth(bool enable, DepthWriteMask write, ComparisonFunc func) {
  DepthStencilDesc desc;
  desc.DepthEnable = enable;
  desc.DepthWriteMask = write;
  desc.DepthFunc = func;
  return desc;
}

class DepthTest : public GpuTest, public ::testing::WithParamInterface<DepthCase> {};

// Both quads lie in one vertex buffer, six vertices each, and are drawn one after the other with
// the same state, so the colour left in the middle tells which draws passed. The start vertex in
// the second Draw picks the second quad.
TEST_P(DepthTest, TestsAndWritesAsDescribed) {
  const DepthCase& c = GetParam();
  std::vector<Vertex> quads = FullQuad(c.firstZ, 0, 1, 0);
  for (const Vertex& v : FullQuad(c.secondZ, 1, 0, 0)) quads.push_back(v);
  BindPosColor(quads);
  DepthStencilState* state = nullptr;
  ASSERT_TRUE(_device->CreateDepthStencilState(&c.desc, &state));
  _context->OMSetDepthStencilState(state, 0);
  _context->Draw(6, 0);
  _context->Draw(6, 6);
  EXPECT_EQ(Pixel(8, 8), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DepthTest,
    ::testing::Values(
        DepthCase{"NearerFirstWins", Depth(true, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS), 0.3f, 0.6f, GREEN},
        DepthCase{"NearerSecondWins", Depth(true, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS), 0.6f, 0.3f, RED},
        DepthCase{"NoWriteLetsFartherThrough", Depth(true, D3D11_DEPTH_WRITE_MASK_ZERO, D3D11_COMPARISON_LESS), 0.3f, 0.6f, RED},
        DepthCase{"DisabledDrawsInOrder", Depth(false, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_LESS), 0.3f, 0.6f, RED},
        DepthCase{"GreaterThanClearedOneNeverPasses", Depth(true, D3D11_DEPTH_WRITE_MASK_ALL, D3D11_COMPARISON_GREATER), 0.3f, 0.6f, BLACK}),
    [](const auto& info) { return std::string(info.param.name); });

// ----------------------------------------------------------------------------------------------
// Blending, against a reference computed on the CPU from the same description.
float Factor(Blend blend, const float* src, const float* dst, int channel) {
  // Colours are in RGBA order, so index 3 is alpha. The alpha factors give the same number for
  // each channel, while SRC_COLOR depends on the channel asked for.
  const float sa = src[3], da = dst[3];
  switch (blend) {
    case D3D11_BLEND_ZERO: return 0;
    case D3D11_BLEND_ONE: return 1;
    case D3D11_BLEND_SRC_COLOR: return src[channel];
    case D3D11_BLEND_SRC_ALPHA: return sa;
    case D3D11_BLEND_INV_SRC_ALPHA: return 1 - sa;
    case D3D11_BLEND_DEST_ALPHA: return da;
    case D3D11_BLEND_INV_DEST_ALPHA: return 1 - da;
    // A factor the reference does not know fails the test here, so that a new preset cannot be
    // compared with a made-up result of 0.
    default: ADD_FAILURE() << "factor not in the reference"; return 0;
  }
}

// Works out one pixel as the blend stage should: blend if enabled, then apply the write mask, then
// convert to 8 bits. Take AlphaBlend with source red 1, source alpha 0.4 and target red 64/255: 1
// * 0.4 + 0.251 * 0.6 = 0.5506, which times 255 is 140.4 and rounds to 140.
Rgba BlendReference(const RenderTargetBlendDesc& d, const float* src, const float* dst) {
  Rgba out;
  for (int c = 0; c < 4; ++c) {
    float value = src[c];
    if (d.BlendEnable) {
      // Channel 3 takes its factors and operation from the separate alpha fields, the other three
      // from the colour fields.
      const bool alpha = c == 3;
      const float s = src[c] * Factor(alpha ? d.SrcBlendAlpha : d.SrcBlend, src, dst, c);
      const float t = dst[c] * Factor(alpha ? d.DestBlendAlpha : d.DestBlend, src, dst, c);
      value = (alpha ? d.BlendOpAlpha : d.BlendOp) == D3D11_BLEND_OP_ADD ? s + t : s - t;
    }
    // The mask has one bit per channel, red lowest. It is looked at even when blending is off, and
    // a masked channel keeps the target's value whatever was computed above.
    if (!(d.RenderTargetWriteMask & (1 << c))) value = dst[c];
    // Clamping comes before scaling because an additive blend can exceed 1: in OneOne red is 1 +
    // 64/255, about 1.25, and must be stored as 255.
    out[c] = int(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
  }
  return out;
}

// Shortens the presets: blending is on and both operations are ADD, so just the factors and, if
// needed, the mask vary.
RenderTargetBlendDesc Target(Blend src, Blend dst, Blend srcAlpha, Blend dstAlpha,
                             uint8_t mask = D3D11_COLOR_WRITE_ENABLE_ALL) {
  return {true, src, dst, D3D11_BLEND_OP_ADD, srcAlpha, dstAlpha, D3D11_BLEND_OP_ADD, mask};
}

struct BlendCase {
  const char* name;
  RenderTargetBlendDesc target;
};

class BlendTest : public GpuTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendTest, MatchesTheReference) {
  const float dst[4] = {64 / 255.0f, 128 / 255.0f, 192 / 255.0f, 128 / 255.0f};
  // Source alpha is 102/255 = 0.4, clearly different from the target's 128/255, so swapping source
  // and destination alpha in a factor changes the result.
  const float src[4] = {1.0f, 128 / 255.0f, 0.0f, 102 / 255.0f};
  _context->ClearRenderTargetView(_rtv, dst);
  BindPosColor(FullQuad(0.5f, src[0], src[1], src[2], src[3]));
  BlendDesc desc;
  desc.RenderTarget[0] = GetParam().target;
  BlendState* state = nullptr;
  ASSERT_TRUE(_device->CreateBlendState(&desc, &state));
  // The last argument is the sample mask; all bits set lets the draw reach each sample.
  _context->OMSetBlendState(state, nullptr, 0xFFFFFFFF);
  _context->Draw(6, 0);
  const Rgba expected = BlendReference(GetParam().target, src, dst);
  const Rgba got = Pixel(8, 8);
  // One step of tolerance allows for the driver rounding differently from lround.
  for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], expected[c], 1) << "channel " << c;
}

// In WeightedResolveKeepsAlpha the mask 7 covers red, green and blue, so alpha stays 128 while red
// becomes 255 * 0.6 + 64 * 0.4 = 178.6, stored as 179. AlphaOnlyMask is the reverse with blending
// off: the colour stays 64, 128, 192 and alpha becomes 102.
INSTANTIATE_TEST_SUITE_P(
    Presets, BlendTest,
    ::testing::Values(
        BlendCase{"Opaque", RenderTargetBlendDesc{}},
        BlendCase{"AlphaBlend", Target(D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_ONE, D3D11_BLEND_ZERO)},
        BlendCase{"OneOne", Target(D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO)},
        BlendCase{"PreMultiplied", Target(D3D11_BLEND_ONE, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_ONE, D3D11_BLEND_INV_SRC_ALPHA)},
        BlendCase{"WeightedResolveKeepsAlpha", Target(D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_DEST_ALPHA, 7)},
        BlendCase{"AlphaOnlyMask", RenderTargetBlendDesc{false, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, D3D11_BLEND_ONE, D3D11_BLEND_ZERO, D3D11_BLEND_OP_ADD, D3D11_COLOR_WRITE_ENABLE_ALPHA}}),
    [](const auto& info) { return std::string(info.param.name); });

// Two targets: the second blends by its own description only when blending is independent.
TEST_F(GpuTest, IndependentBlendAppliesPerTarget) {
  RenderTargetView* second = nullptr;
  Texture2D* secondTexture = MakeTarget(DXGI_FORMAT_R8G8B8A8_UNORM, &second);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  RenderTargetView* targets[] = {_rtv, second};
  _context->VSSetShader(MakeVs(VS_FULLSCREEN));
  // The shader writes a different colour to each location, red to target 0 and green to target 1,
  // so a mix-up of the targets would show.
  _context->PSSetShader(MakePs(R"(#version 450
layout(location = 0) out vec4 out0;
layout(location = 1) out vec4 out1;
void main() { out0 = vec4(1, 0, 0, 1); out1 = vec4(0, 1, 0, 1); }
)"));
  _context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  for (bool independent : {true, false}) {
    SCOPED_TRACE(independent ? "independent" : "target 0 for all");
    // Both targets go back to grey in each pass; otherwise the second pass would add onto what the
    // first one left.
    _context->ClearRenderTargetView(_rtv, grey);
    _context->ClearRenderTargetView(second, grey);
    _context->OMSetRenderTargets(2, targets, nullptr);
    BlendDesc desc;
    desc.IndependentBlendEnable = independent;
    desc.RenderTarget[0] = Target(D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO);
    // Target 1 gets an alpha-only mask that must count in the independent pass and be ignored in
    // the other, where target 0's description holds for both.
    desc.RenderTarget[1].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALPHA;
    BlendState* state = nullptr;
    ASSERT_TRUE(_device->CreateBlendState(&desc, &state));
    _context->OMSetBlendState(state, nullptr, 0xFFFFFFFF);
    _context->Draw(6, 0);
    // Target 0 adds red to grey in both passes: red 1 + 0.5 is clamped to 255, green and blue stay
    // 128, and alpha is replaced by 1.
    EXPECT_EQ(Pixel(8, 8), (Rgba{255, 128, 128, 255}));
    // Independent, target 1 lets just alpha through: 128, 128, 128, 255. Otherwise it adds green
    // like target 0, giving 0.5 + 1 clamped to 255 in green.
    const Rgba expected = independent ? Rgba{128, 128, 128, 255} : Rgba{128, 255, 128, 255};
    EXPECT_EQ(Pixel(8, 8, secondTexture), expected);
  }
}

// ----------------------------------------------------------------------------------------------
// Sampling a 2x2 texture (red, green / blue, white) at a coordinate from a constant buffer.
struct SamplerCase {
  const char* name;
  Filter filter;
  TextureAddressMode address;
  float u, v;
  Rgba expected;
  // When set, the sampler is created but not bound, so filter and address of the case must have no
  // effect on the pixel.
  bool nullSampler = false;
};

class SamplerTest : public GpuTest, public ::testing::WithParamInterface<SamplerCase> {};

TEST_P(SamplerTest, AddressesAndFiltersAsDescribed) {
  const SamplerCase& c = GetParam();
  const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  Texture2DDesc textureDesc;
  textureDesc.Width = textureDesc.Height = 2;
  textureDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  textureDesc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  // The row pitch is 8 bytes: two texels of four bytes each.
  SubresourceData data{texels, 8, 0};
  Texture2D* texture = nullptr;
  ASSERT_TRUE(_device->CreateTexture2D(&textureDesc, &data, &texture));
  ShaderResourceView* srv = nullptr;
  ASSERT_TRUE(_device->CreateShaderResourceView(texture, nullptr, &srv));

  SamplerDesc samplerDesc;
  samplerDesc.Filter = c.filter;
  samplerDesc.AddressU = samplerDesc.AddressV = c.address;
  SamplerState* sampler = nullptr;
  ASSERT_TRUE(_device->CreateSamplerState(&samplerDesc, &sampler));

  // The 16 bytes are exactly the one vec4 of the std140 block, which is why uv is padded with two
  // zeros.
  Buffer* constants = MakeBuffer(D3D11_BIND_CONSTANT_BUFFER, nullptr, 16, true);
  MappedSubresource mapped;
  ASSERT_TRUE(_context->Map(constants, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped));
  const float uv[4] = {c.u, c.v, 0, 0};
  std::memcpy(mapped.pData, uv, sizeof(uv));
  _context->Unmap(constants, 0);

  // Pixel-stage block b0 and combined sampler (t0, s3) at the pixel stage's binding range.
  _context->VSSetShader(MakeVs(VS_FULLSCREEN));
  // Both resources can use binding 16 because OpenGL numbers uniform blocks and texture units
  // separately. The second table row pairs texture slot 0 with sampler slot 3, so the sampler has
  // to be bound at 3 below.
  _context->PSSetShader(MakePs(R"(#version 450
layout(std140, binding = 16) uniform Params { vec4 uv; };
layout(binding = 16) uniform sampler2D tex;
layout(location = 0) out vec4 outColor;
void main() { outColor = texture(tex, uv.xy); }
)",
                               {{BindingKind::ConstantBuffer, 0, 0, 16},
                                {BindingKind::SampledTexture, 0, 3, 16}}));
  _context->PSSetConstantBuffers(0, 1, &constants);
  _context->PSSetShaderResources(0, 1, &srv);
  if (!c.nullSampler) _context->PSSetSamplers(3, 1, &sampler);
  _context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  _context->Draw(6, 0);
  EXPECT_EQ(Pixel(8, 8), c.expected);
}

// For linear filtering u = 1.25 gives 1.25 * 2 - 0.5 = 2, exactly the centre of column 2, so no
// neighbours mix in: wrap reads column 0 (red), clamp column 1 (green), border the border colour.
// For point sampling u = -0.4 wraps to 0.6, column 1. The null case asks for point and wrap, which
// would give red, so the expected green shows that the default sampler was used.
INSTANTIATE_TEST_SUITE_P(
    Cases, SamplerTest,
    ::testing::Values(
        SamplerCase{"LinearWrap", D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_WRAP, 1.25f, 0.25f, {255, 0, 0, 255}},
        SamplerCase{"LinearBorderIsWhite", D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_BORDER, 1.25f, 0.25f, {255, 255, 255, 255}},
        SamplerCase{"LinearClamp", D3D11_FILTER_MIN_MAG_MIP_LINEAR, D3D11_TEXTURE_ADDRESS_CLAMP, 1.25f, 0.25f, {0, 255, 0, 255}},
        SamplerCase{"PointClamp", D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_CLAMP, 0.6f, 0.9f, {255, 255, 255, 255}},
        SamplerCase{"PointWrapNegative", D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_WRAP, -0.4f, 0.1f, {0, 255, 0, 255}},
        SamplerCase{"NullSlotSamplesLinearClamp", D3D11_FILTER_MIN_MAG_MIP_POINT, D3D11_TEXTURE_ADDRESS_WRAP, 1.25f, 0.25f, {0, 255, 0, 255}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv::gpu
