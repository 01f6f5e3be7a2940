#pragma once
// A device with a small RGBA8 target and depth buffer bound, tiny GLSL shaders packed as the shader
// compiler packs them, and pixel read-back. Every test ends by checking that OpenGL reported no error
// beyond those it provokes on purpose.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gpu/context.hpp"
#include "gpu/device.hpp"
#include "platform/window/window.hpp"

namespace kelv::gpu {
using namespace kelv::platform;  // the windows a swap chain presents to

// Seven packed floats, 28 bytes. The layout in BindPosColor relies on this order: position at
// offset 0, colour at offset 12.
struct Vertex {
  float x, y, z;
  float r, g, b, a;
};

// Positions in, colour passed through: semantics POSITION and COLOR at locations 0 and 1.
inline const char* VS_POS_COLOR = R"(#version 450
layout(location = 0) in vec4 inPos;
layout(location = 1) in vec4 inColor;
layout(location = 0) out vec4 vColor;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = inPos; vColor = inColor; }
)";

// The input location has to match the vColor output of VS_POS_COLOR, also location 0.
inline const char* PS_COLOR = R"(#version 450
layout(location = 0) in vec4 vColor;
layout(location = 0) out vec4 outColor;
void main() { outColor = vColor; }
)";

// Two triangles covering the target from the vertex index, with Direct3D texture coordinates
// (v = 0 at the top).
inline const char* VS_FULLSCREEN = R"(#version 450
layout(location = 0) out vec2 vUv;
out gl_PerVertex { vec4 gl_Position; };
void main() {
  const vec2 corners[6] = vec2[](vec2(-1, 1), vec2(1, 1), vec2(-1, -1),
                                 vec2(-1, -1), vec2(1, 1), vec2(1, -1));
  vec2 p = corners[gl_VertexID];
  gl_Position = vec4(p, 0.5, 1);
  vUv = vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5);
}
)";

// Most drivers hand a freed OpenGL name out again at once; Mesa does when asked, before its first
// context, so that whatever the layer remembers by name meets names that come back, as on those
// drivers. (A setting already in the environment stands.)
inline const bool NAMES_COME_BACK = setenv("force_gl_names_reuse", "true", 0) == 0;

// Sample texture unit 5 as a 3-D texture in the vertex stage and as a 2-D one in the pixel stage:
// OpenGL refuses to run the two together. Nothing bound there samples as (0, 0, 0, 1), so the
// colour comes through where a draw runs.
inline const char* VS_3D_UNIT5 = R"(#version 450
layout(location = 0) in vec4 inPos;
layout(location = 1) in vec4 inColor;
layout(location = 0) out vec4 vColor;
layout(binding = 5) uniform sampler3D tex;
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = inPos; vColor = inColor + textureLod(tex, vec3(0.5), 0.0); }
)";
inline const char* PS_2D_UNIT5 = R"(#version 450
layout(location = 0) in vec4 vColor;
layout(location = 0) out vec4 outColor;
layout(binding = 5) uniform sampler2D tex;
void main() { outColor = vColor + texture(tex, vec2(0.5)); }
)";

class GpuTest : public ::testing::Test {
 public:
  // Public, unlike the members below, because free functions such as NdcX in draw_test.cpp read
  // it.
  static constexpr uint32_t SIZE = 16;

 protected:

  // A failed ASSERT leaves SetUp at once. GoogleTest then skips the test body but still runs
  // TearDown, which therefore has to cope with a null device.
  void SetUp() override {
    ASSERT_TRUE(CreateDevice(&_device, nullptr, &_context));
    _target = MakeTarget(DXGI_FORMAT_R8G8B8A8_UNORM, &_rtv);
    Texture2DDesc depthDesc;
    depthDesc.Width = depthDesc.Height = SIZE;
    depthDesc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
    depthDesc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
    ASSERT_TRUE(_device->CreateTexture2D(&depthDesc, nullptr, &_depth));
    ASSERT_TRUE(_device->CreateDepthStencilView(_depth, nullptr, &_dsv));
    // Alpha is 0 as well, so tests can tell untouched pixels from opaque black.
    const float black[4] = {0, 0, 0, 0};
    _context->ClearRenderTargetView(_rtv, black);
    // Depth starts at 1, the far end, so geometry at z = 0.5 passes Direct3D's default LESS
    // comparison.
    _context->ClearDepthStencilView(_dsv, D3D11_CLEAR_DEPTH | D3D11_CLEAR_STENCIL, 1.0f, 0);
    _context->OMSetRenderTargets(1, &_rtv, _dsv);
    Viewport viewport{0, 0, float(SIZE), float(SIZE), 0, 1};
    _context->RSSetViewports(1, &viewport);
  }

  void TearDown() override {
    if (_device) {
      // The count must match exactly: a provoked error that fails to appear fails the test just as
      // an unexpected one does. It has to be read before the device is deleted.
      EXPECT_EQ(_device->ErrorCount(), _expectedErrors) << "OpenGL reported errors";
    }
    delete _device;
  }

  // The texture is SIZE x SIZE and can also be bound as a shader resource, so a later pass can
  // sample it. Pass a null rtv to get the texture without a view.
  Texture2D* MakeTarget(Format format, RenderTargetView** rtv, uint32_t extraBind = 0) {
    Texture2DDesc desc;
    desc.Width = desc.Height = SIZE;
    desc.Format = format;
    desc.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE | extraBind;
    Texture2D* texture = nullptr;
    EXPECT_TRUE(_device->CreateTexture2D(&desc, nullptr, &texture));
    if (texture && rtv) {
      EXPECT_TRUE(_device->CreateRenderTargetView(texture, nullptr, rtv));
    }
    return texture;
  }

  // Packs GLSL with its input semantics and resource bindings into the byte form that shader
  // creation takes. Input layout creation takes the same bytes, so a caller that needs a layout
  // has to keep them.
  static std::vector<uint8_t> Container(ShaderStage stage, const char* glsl,
                                        std::vector<ShaderInput> inputs = {},
                                        std::vector<ShaderBinding> bindings = {}) {
    ShaderContainer container;
    container.stage = stage;
    container.inputs = std::move(inputs);
    container.bindings = std::move(bindings);
    container.glsl = glsl;
    return WriteShaderContainer(container);
  }

  // Semantic name, semantic index and GLSL location; the locations must agree with those in
  // VS_POS_COLOR.
  static std::vector<ShaderInput> PosColorInputs() {
    return {{"POSITION", 0, 0}, {"COLOR", 0, 1}};
  }

  // Returns just the shader and drops the container bytes. A test that also needs an input layout
  // calls Container itself, as BindPosColor does.
  VertexShader* MakeVs(const char* glsl, std::vector<ShaderInput> inputs = {},
                       std::vector<ShaderBinding> bindings = {}) {
    auto bytes = Container(ShaderStage::Vertex, glsl, std::move(inputs), std::move(bindings));
    VertexShader* shader = nullptr;
    EXPECT_TRUE(_device->CreateVertexShader(bytes.data(), bytes.size(), nullptr, &shader));
    return shader;
  }

  PixelShader* MakePs(const char* glsl, std::vector<ShaderBinding> bindings = {}) {
    auto bytes = Container(ShaderStage::Pixel, glsl, {}, std::move(bindings));
    PixelShader* shader = nullptr;
    EXPECT_TRUE(_device->CreatePixelShader(bytes.data(), bytes.size(), nullptr, &shader));
    return shader;
  }

  // The size is in bytes. Null data creates the buffer without initial contents, to be written
  // later.
  Buffer* MakeBuffer(uint32_t bind, const void* data, uint32_t size, bool dynamic = false) {
    BufferDesc desc;
    desc.ByteWidth = size;
    desc.BindFlags = bind;
    desc.Usage = dynamic ? D3D11_USAGE_DYNAMIC : D3D11_USAGE_DEFAULT;
    // Direct3D requires CPU write access on a dynamic buffer, and mapping it depends on that.
    desc.CPUAccessFlags = dynamic ? uint32_t(D3D11_CPU_ACCESS_WRITE) : 0u;
    SubresourceData init{data, 0, 0};
    Buffer* buffer = nullptr;
    EXPECT_TRUE(_device->CreateBuffer(&desc, data ? &init : nullptr, &buffer));
    return buffer;
  }

  // Binds the coloured-vertex pipeline with a vertex buffer of the given vertices.
  Buffer* BindPosColor(const std::vector<Vertex>& vertices, bool dynamic = false) {
    // Kept in a local because both the shader and the input layout below are created from these
    // bytes.
    auto vsBytes = Container(ShaderStage::Vertex, VS_POS_COLOR, PosColorInputs());
    VertexShader* vs = nullptr;
    EXPECT_TRUE(_device->CreateVertexShader(vsBytes.data(), vsBytes.size(), nullptr, &vs));
    // The appended element starts where POSITION ends, at byte 12, which matches Vertex.
    const InputElementDesc elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, D3D11_APPEND_ALIGNED_ELEMENT}};
    InputLayout* layout = nullptr;
    EXPECT_TRUE(_device->CreateInputLayout(elements, 2, vsBytes.data(), vsBytes.size(), &layout));
    // For a dynamic buffer the vertices supply the size alone; their contents are not uploaded,
    // and the caller has to write them through the returned buffer before drawing.
    Buffer* vb = MakeBuffer(D3D11_BIND_VERTEX_BUFFER, dynamic ? nullptr : vertices.data(),
                            uint32_t(vertices.size() * sizeof(Vertex)), dynamic);
    const uint32_t stride = sizeof(Vertex), offset = 0;
    _context->IASetInputLayout(layout);
    _context->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    _context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    _context->VSSetShader(vs);
    _context->PSSetShader(MakePs(PS_COLOR));
    return vb;
  }

  std::vector<uint8_t> ReadPixels(Texture2D* texture = nullptr) {
    std::vector<uint8_t> pixels;
    // Without an argument this reads the target bound in SetUp.
    EXPECT_TRUE(_context->ReadTexture(texture ? texture : _target, pixels));
    return pixels;
  }

  // RGBA8 of pixel (x, y), y counted from the top.
  std::array<int, 4> Pixel(int x, int y, Texture2D* texture = nullptr) {
    std::vector<uint8_t> pixels = ReadPixels(texture);
    // Assumes a texture SIZE pixels wide with four bytes per pixel and no padding between rows.
    // Pixel (12, 3) starts at byte (3 * 16 + 12) * 4 = 240. Both coordinates must stay within 0 to
    // 15.
    const uint8_t* p = &pixels[(size_t(y) * SIZE + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  Device* _device = nullptr;
  DeviceContext* _context = nullptr;
  Texture2D* _target = nullptr;
  RenderTargetView* _rtv = nullptr;
  Texture2D* _depth = nullptr;
  DepthStencilView* _dsv = nullptr;
  uint32_t _expectedErrors = 0;  // errors a test provokes on purpose
};

// A triangle list covering the whole target at depth z in one colour, wound clockwise on screen.
inline std::vector<Vertex> FullQuad(float z, float r, float g, float b, float a = 1.0f) {
  // Clockwise winding keeps both triangles visible under the default rasterizer state, which culls
  // counter-clockwise ones.
  return {{-1, 1, z, r, g, b, a}, {1, 1, z, r, g, b, a},  {-1, -1, z, r, g, b, a},
          {-1, -1, z, r, g, b, a}, {1, 1, z, r, g, b, a}, {1, -1, z, r, g, b, a}};
}

using Rgba = std::array<int, 4>;

}  // namespace kelv::gpu
