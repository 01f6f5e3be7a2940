#pragma once
// Two bundles of everything a draw reads, A and B, different in every binding: pixel program,
// vertex buffer, constant buffer, texture, sampler and the blend, rasteriser and depth states. The
// colours are picked so that any one binding left over from the other bundle changes a pixel the
// tests check (L at the left half, R at the right half of the target).
//
//   A: a full quad wound counter-clockwise, drawn with culling off, no blending; it samples row 0
//      of its texture with wrapping (u = 1.25 reads column 0); tint 1. Every pixel: A_COLOUR.
//   B: the left half wound clockwise and the right half counter-clockwise, back faces culled,
//      added onto the target; it samples row 1 clamped (column 1), tint (0.2, 1, 1, 1), and its
//      program swaps red and blue. Over A: L is A_THEN_B, R stays A_COLOUR.

#include <array>
#include <string>
#include <vector>

#include "gpu/gpu_fixture.hpp"

namespace kelv::gpu {

struct UvVertex {
  float x, y, z;
  float u, v;
};

inline const char* VS_POS_UV = R"(#version 450
layout(location = 0) in vec4 inPos;
layout(location = 1) in vec2 inUv;
layout(location = 0) out vec2 vUv;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = inPos; vUv = inUv; }
)";

// The texel at the vertex's uv through sampler s0 from t0, times the tint of constant block b0;
// `swizzle` rearranges the result.
inline std::string PsTinted(const char* swizzle) {
  return std::string(R"(#version 450
layout(location = 0) in vec2 vUv;
layout(binding = 0) uniform sampler2D tex;
layout(std140, binding = 0) uniform Tint { vec4 tint; };
layout(location = 0) out vec4 outColor;
void main() { outColor = (texture(tex, vUv) * tint))") +
         swizzle + "; }\n";
}

inline const std::vector<ShaderBinding> TINTED_BINDINGS = {{BindingKind::SampledTexture, 0, 0, 0},
                                                           {BindingKind::ConstantBuffer, 0, 0, 0}};

// A triangle list over x0..x1 at full height, wound clockwise on screen or not, all at one uv.
inline std::vector<UvVertex> Rect(float x0, float x1, bool clockwise, float u, float v) {
  if (clockwise)
    return {{x0, 1, 0.5f, u, v},  {x1, 1, 0.5f, u, v}, {x0, -1, 0.5f, u, v},
            {x0, -1, 0.5f, u, v}, {x1, 1, 0.5f, u, v}, {x1, -1, 0.5f, u, v}};
  return {{x0, 1, 0.5f, u, v},  {x0, -1, 0.5f, u, v}, {x1, 1, 0.5f, u, v},
          {x0, -1, 0.5f, u, v}, {x1, -1, 0.5f, u, v}, {x1, 1, 0.5f, u, v}};
}

constexpr Rgba A_COLOUR{255, 255, 51, 255};
constexpr Rgba A_THEN_B{255, 255, 102, 255};
constexpr Rgba CLEARED{0, 0, 0, 0};

struct Bundle {
  PixelShader* ps = nullptr;
  Buffer* vertices = nullptr;
  uint32_t vertexCount = 0;
  Buffer* tint = nullptr;
  Texture2D* texture = nullptr;
  ShaderResourceView* view = nullptr;
  SamplerState* sampler = nullptr;
  BlendState* blend = nullptr;
  RasterizerState* rasterizer = nullptr;
  DepthStencilState* depth = nullptr;
};

class BundleTest : public GpuTest {
 protected:
  static constexpr int L = 4, R = 12, Y = 8;

  void SetUp() override {
    GpuTest::SetUp();
    const std::vector<uint8_t> bytes =
        Container(ShaderStage::Vertex, VS_POS_UV, {{"POSITION", 0, 0}, {"TEXCOORD", 0, 1}});
    ASSERT_TRUE(_device->CreateVertexShader(bytes.data(), bytes.size(), nullptr, &_vs));
    ASSERT_TRUE(MakeLayout(&_layout));
  }

  bool MakeLayout(InputLayout** layout) {
    const std::vector<uint8_t> bytes =
        Container(ShaderStage::Vertex, VS_POS_UV, {{"POSITION", 0, 0}, {"TEXCOORD", 0, 1}});
    const InputElementDesc elements[] = {{"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0},
                                         {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 12}};
    return bool(_device->CreateInputLayout(elements, 2, bytes.data(), bytes.size(), layout));
  }

  Bundle MakeA() {
    Bundle a;
    a.ps = MakePs(PsTinted("").c_str(), TINTED_BINDINGS);
    a.vertices = Vertices(Rect(-1, 1, false, 1.25f, 0.25f));
    a.vertexCount = 6;
    a.tint = Tint({1, 1, 1, 1});
    a.texture =
        Texture({{{255, 255, 51, 255}, {255, 51, 255, 255}, {51, 0, 51, 255}, {0, 51, 51, 255}}}, &a.view);
    a.sampler = Sampler(D3D11_TEXTURE_ADDRESS_WRAP);
    BlendDesc blend;
    RasterizerDesc rasterizer;
    rasterizer.CullMode = D3D11_CULL_NONE;
    DepthStencilDesc depth;
    depth.DepthEnable = false;
    EXPECT_TRUE(_device->CreateBlendState(&blend, &a.blend));
    EXPECT_TRUE(_device->CreateRasterizerState(&rasterizer, &a.rasterizer));
    EXPECT_TRUE(_device->CreateDepthStencilState(&depth, &a.depth));
    return a;
  }

  Bundle MakeB() {
    Bundle b;
    b.ps = MakePs(PsTinted(".bgra").c_str(), TINTED_BINDINGS);
    std::vector<UvVertex> halves = Rect(-1, 0, true, 1.25f, 0.75f);
    for (const UvVertex& v : Rect(0, 1, false, 1.25f, 0.75f)) halves.push_back(v);
    b.vertices = Vertices(halves);
    b.vertexCount = 12;
    b.tint = Tint({0.2f, 1, 1, 1});
    b.texture = Texture({{{0, 51, 51, 255}, {0, 0, 255, 255}, {0, 51, 0, 255}, {255, 0, 0, 255}}}, &b.view);
    b.sampler = Sampler(D3D11_TEXTURE_ADDRESS_CLAMP);
    BlendDesc blend;
    RenderTargetBlendDesc& add = blend.RenderTarget[0];
    add.BlendEnable = true;
    add.SrcBlend = add.DestBlend = add.SrcBlendAlpha = add.DestBlendAlpha = D3D11_BLEND_ONE;
    RasterizerDesc rasterizer;  // back faces culled
    DepthStencilDesc depth;
    depth.DepthEnable = false;
    EXPECT_TRUE(_device->CreateBlendState(&blend, &b.blend));
    EXPECT_TRUE(_device->CreateRasterizerState(&rasterizer, &b.rasterizer));
    EXPECT_TRUE(_device->CreateDepthStencilState(&depth, &b.depth));
    return b;
  }

  void Bind(const Bundle& bundle) {
    const uint32_t stride = sizeof(UvVertex), offset = 0;
    _context->IASetInputLayout(_layout);
    _context->IASetVertexBuffers(0, 1, &bundle.vertices, &stride, &offset);
    _context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    _context->VSSetShader(_vs);
    _context->PSSetShader(bundle.ps);
    _context->PSSetConstantBuffers(0, 1, &bundle.tint);
    _context->PSSetShaderResources(0, 1, &bundle.view);
    _context->PSSetSamplers(0, 1, &bundle.sampler);
    _context->OMSetBlendState(bundle.blend, nullptr, 0xFFFFFFFF);
    _context->RSSetState(bundle.rasterizer);
    _context->OMSetDepthStencilState(bundle.depth, 0);
  }

  Buffer* Vertices(const std::vector<UvVertex>& vertices) {
    return MakeBuffer(D3D11_BIND_VERTEX_BUFFER, vertices.data(),
                      uint32_t(vertices.size() * sizeof(UvVertex)));
  }
  Buffer* Tint(std::array<float, 4> tint) { return MakeBuffer(D3D11_BIND_CONSTANT_BUFFER, tint.data(), 16); }

  // 2x2 RGBA8, row 0 (the top) first.
  Texture2D* Texture(const std::array<std::array<uint8_t, 4>, 4>& texels, ShaderResourceView** view) {
    Texture2DDesc desc;
    desc.Width = desc.Height = 2;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    const SubresourceData data{texels.data(), 8, 0};
    Texture2D* texture = nullptr;
    EXPECT_TRUE(_device->CreateTexture2D(&desc, &data, &texture));
    if (texture) {
      EXPECT_TRUE(_device->CreateShaderResourceView(texture, nullptr, view));
    }
    return texture;
  }

  SamplerState* Sampler(TextureAddressMode u) {
    SamplerDesc desc;
    desc.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
    desc.AddressU = u;
    SamplerState* sampler = nullptr;
    EXPECT_TRUE(_device->CreateSamplerState(&desc, &sampler));
    return sampler;
  }

  VertexShader* _vs = nullptr;
  InputLayout* _layout = nullptr;
};

}  // namespace kelv::gpu
