// Code that calls OpenGL itself may change anything the layer believes OpenGL holds, including its
// own objects: binding an element buffer changes the bound vertex array, the draw framebuffer can
// be given another texture, a program's sampler units can be moved. After InvalidateGlState the
// next draw must draw as if nothing had been handed over before, whichever record went stale.

#include <epoxy/gl.h>

#include "gpu/gpu_fixture.hpp"

namespace kelv::gpu {
namespace {

constexpr Rgba GREEN{0, 255, 0, 255};
constexpr Rgba BLACK{0, 0, 0, 0};
constexpr float CLEAR[4] = {0, 0, 0, 0};

// Samples a texture bound at slot t0 of the pixel stage (texture unit 16).
constexpr const char* PS_TEXTURE = R"(#version 450
layout(location = 0) in vec4 vColor;
layout(location = 0) out vec4 outColor;
layout(binding = 16) uniform sampler2D tex;
void main() { outColor = texture(tex, vec2(0.5)); }
)";

// Which of the layer's records the raw calls leave stale.
enum class Stale { TextureUnit, ElementBuffer, ColourAttachment, PipelineVerdict };

struct StaleCase {
  const char* name;
  Stale stale;
  Rgba beforeTheRawCalls;  // what the first draw gives
};

void PrintTo(const StaleCase& c, std::ostream* os) { *os << c.name; }

Texture2D* SolidTexture(Device* device, uint8_t r, uint8_t g, uint8_t b) {
  const uint8_t texel[4] = {r, g, b, 255};
  Texture2DDesc desc;
  desc.Width = desc.Height = 1;
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  SubresourceData data{texel, 4, 0};
  Texture2D* texture = nullptr;
  EXPECT_TRUE(device->CreateTexture2D(&desc, &data, &texture));
  return texture;
}

class InvalidateTest : public GpuTest, public ::testing::WithParamInterface<StaleCase> {
 protected:
  // A green quad drawn through indices 0 to 5; indices 6 to 11 draw a red one.
  void BindGreenQuad() {
    std::vector<Vertex> quads = FullQuad(0.5f, 0, 1, 0);
    for (const Vertex& v : FullQuad(0.5f, 1, 0, 0)) quads.push_back(v);
    BindPosColor(quads);
    const uint16_t green[6] = {0, 1, 2, 3, 4, 5};
    _context->IASetIndexBuffer(MakeBuffer(D3D11_BIND_INDEX_BUFFER, green, sizeof green),
                               DXGI_FORMAT_R16_UINT, 0);
  }

  void Prepare(Stale stale) {
    BindGreenQuad();
    if (stale == Stale::TextureUnit) {
      ShaderResourceView* view = nullptr;
      ASSERT_TRUE(_device->CreateShaderResourceView(SolidTexture(_device, 0, 255, 0), nullptr, &view));
      _context->PSSetShader(MakePs(PS_TEXTURE, {{BindingKind::SampledTexture, 0, 0, 16}}));
      _context->PSSetShaderResources(0, 1, &view);
    } else if (stale == Stale::PipelineVerdict) {
      _vs = MakeVs(VS_3D_UNIT5, PosColorInputs());
      _context->VSSetShader(_vs);
      _context->PSSetShader(MakePs(PS_2D_UNIT5));
      _expectedErrors = 1;  // the first draw's combination cannot run
    }
  }

  // OpenGL calls the layer does not see, each changing what one of its records stands for.
  void ChangeBehindTheLayer(Stale stale) {
    switch (stale) {
      case Stale::TextureUnit:
        glBindTextureUnit(16, SolidTexture(_device, 255, 0, 0)->_glTexture);
        break;
      case Stale::ElementBuffer: {
        // The layer's vertex array is still bound: it now holds the red quad's indices.
        const uint16_t red[6] = {6, 7, 8, 9, 10, 11};
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, MakeBuffer(D3D11_BIND_INDEX_BUFFER, red, sizeof red)->_glBuffer);
        break;
      }
      case Stale::ColourAttachment: {
        // The layer's draw framebuffer is still bound: its colour now goes to another texture.
        GLint framebuffer = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
        ASSERT_NE(framebuffer, 0);
        glNamedFramebufferTexture(GLuint(framebuffer), GL_COLOR_ATTACHMENT0,
                                  MakeTarget(DXGI_FORMAT_R8G8B8A8_UNORM, nullptr)->_glTexture, 0);
        break;
      }
      case Stale::PipelineVerdict:
        // The vertex stage samples unit 6 from now on, so the two stages can run together.
        glProgramUniform1i(_vs->_glProgram, glGetUniformLocation(_vs->_glProgram, "tex"), 6);
        break;
    }
  }

  VertexShader* _vs = nullptr;
};

TEST_P(InvalidateTest, TheNextDrawHandsEverythingOverAgain) {
  const StaleCase& c = GetParam();
  Prepare(c.stale);
  _context->DrawIndexed(6, 0, 0);
  ASSERT_EQ(Pixel(8, 8), c.beforeTheRawCalls);

  _context->ClearRenderTargetView(_rtv, CLEAR);
  _context->ClearDepthStencilView(_dsv, D3D11_CLEAR_DEPTH, 1.0f, 0);
  ChangeBehindTheLayer(c.stale);
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  _context->InvalidateGlState();
  _context->DrawIndexed(6, 0, 0);
  EXPECT_EQ(Pixel(8, 8), GREEN);
}

INSTANTIATE_TEST_SUITE_P(
    Records, InvalidateTest,
    ::testing::Values(StaleCase{"TextureUnit", Stale::TextureUnit, GREEN},
                      StaleCase{"ElementBufferOfTheVertexArray", Stale::ElementBuffer, GREEN},
                      StaleCase{"ColourAttachmentOfTheDrawFramebuffer", Stale::ColourAttachment, GREEN},
                      StaleCase{"VerdictOnTheProgramCombination", Stale::PipelineVerdict, BLACK}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv::gpu
