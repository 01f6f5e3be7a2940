// The overlay drawn between two frames of an effect leaves nothing behind: the pass drawn after it
// reads back exactly as the same pass drawn before it. The overlay binds its own shader, input
// layout, vertex and index buffers, constants, atlas, sampler, alpha blending, no culling and the
// scissor test with a rectangle per command; each of these, left set or wrongly believed unset by
// the binding cache, changes the pass's pixels.

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include "gpu/graphics/graphics_fixture.hpp"
#include "graphics/pass_timer.hpp"
#include "overlay/overlay_renderer.hpp"

namespace kelv::test {
namespace {

constexpr uint32_t PASS_WIDTH = 96, PASS_HEIGHT = 64;
constexpr uint32_t SCREEN_WIDTH = 320, SCREEN_HEIGHT = 200;

struct TexturedVertex {
  float x, y, z, w;
  float u, v;
};

// An effect's textured pass: a quad from a vertex and an index buffer, wound so that only front
// faces draw, a gradient texture sampled linearly, opaque, without the scissor test.
class OverlayLeavesNoTrace : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    const std::vector<uint32_t> indices = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(_pass.Create(BundleOptions()
                                 .VertexShader("shaders/out/common.texture", "VsRenderTexture")
                                 .PixelShader("shaders/out/common.texture", "PsRenderTexture")
                                 .InputElement(CD3D11_INPUT_ELEMENT_DESC("SV_POSITION", DXGI_FORMAT_R32G32B32A32_FLOAT))
                                 .InputElement(CD3D11_INPUT_ELEMENT_DESC("TEXCOORD", DXGI_FORMAT_R32G32_FLOAT))
                                 .DynamicVb(4, sizeof(TexturedVertex))
                                 .StaticIb(indices)
                                 .DepthStencilDesc(depthDescDepthDisabled)));
    ASSERT_TRUE(_alpha.Create());
    _alpha.Data() = {1.0f, 0, 0, 0};
    // Colours that change across the texture in both directions, with alpha below one, so that
    // blending, the sampler and the texture each show in the result.
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 8; ++x) {
        rgba.insert(rgba.end(), {uint8_t(x * 32), uint8_t(y * 32), uint8_t((x ^ y) * 30), uint8_t(100 + x * 16)});
      }
    }
    _texture = MakeTexture(8, 8, rgba);
    _target = Pooled(PASS_WIDTH, PASS_HEIGHT, DXGI_FORMAT_R8G8B8A8_UNORM, RT_SHADER_RESOURCE);
    _screen = Pooled(SCREEN_WIDTH, SCREEN_HEIGHT, DXGI_FORMAT_R8G8B8A8_UNORM, RT_SHADER_RESOURCE);

    _imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(float(SCREEN_WIDTH), float(SCREEN_HEIGHT));
    io.DeltaTime = 1.0f / 60.0f;
    ASSERT_TRUE(_renderer.Init(_ctx));
  }

  void TearDown() override {
    ImGui::DestroyContext(_imgui);
    GraphicsTest::TearDown();
  }

  // The pass into its target, as an effect draws it every frame. It covers the whole target, so
  // it needs no clear (a clear would switch the scissor test off by itself).
  std::vector<float> DrawPass() {
    _ctx->SetRenderTarget(_target, ObjectHandle{});
    auto* vertices = static_cast<TexturedVertex*>(_ctx->MapWriteDiscard(_pass.objects._vb));
    EXPECT_NE(vertices, nullptr);
    if (!vertices) return {};
    // Clockwise on screen (the front faces) over the whole target, the texture's corners at its own.
    vertices[0] = {-1, 1, 0.5f, 1, 0, 0};
    vertices[1] = {1, 1, 0.5f, 1, 1, 0};
    vertices[2] = {-1, -1, 0.5f, 1, 0, 1};
    vertices[3] = {1, -1, 0.5f, 1, 1, 1};
    _ctx->Unmap(_pass.objects._vb);
    _ctx->SetBundle(_pass);
    _ctx->SetShaderResource(_texture, Pixel);
    _ctx->SetSamplers(_pass.state._samplers, Pixel);
    _alpha.Set(_ctx, Pixel, 0);
    _dc->DrawIndexed(6, 0, 0);
    return Read(_target);
  }

  // Two overlapping panels with text, buttons, a slider, a plot, a table and a scrolled child, so
  // the lists hold many commands with rectangles of their own; the last panel lies away from the
  // pass's corner of the screen, so its scissor rectangle, left on, would cut the pass away.
  const ImDrawData& BuildPanels() {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(4, 4));
    ImGui::SetNextWindowSize(ImVec2(220, 150));
    ImGui::Begin("Frame");
    ImGui::Text("CPU ms: frame %.2f", 1.25);
    ImGui::Button("Pause");
    static float value = 0.5f;
    ImGui::SliderFloat("value", &value, 0.0f, 1.0f);
    const float samples[] = {0.1f, 0.7f, 0.3f, 0.9f, 0.2f, 0.5f};
    ImGui::PlotLines("times", samples, 6, 0, nullptr, 0, 1, ImVec2(0, 30));
    if (ImGui::BeginTable("passes", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders)) {
      for (int row = 0; row < 3; ++row) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::Text("%.3f", 0.1 * row);
        ImGui::TableNextColumn();
        ImGui::TextUnformatted("target");
      }
      ImGui::EndTable();
    }
    ImGui::BeginChild("scrolled", ImVec2(0, 40), true);
    for (int line = 0; line < 10; ++line) ImGui::Text("line %d of a list longer than its box", line);
    ImGui::EndChild();
    ImGui::End();
    ImGui::SetNextWindowPos(ImVec2(170, 110));
    ImGui::SetNextWindowSize(ImVec2(140, 80));
    ImGui::Begin("Camera");
    ImGui::Text("pos 1.00 2.00 3.00");
    ImGui::Button("Copy");
    ImGui::End();
    ImGui::Render();
    return *ImGui::GetDrawData();
  }

  GpuBundle _pass;
  ConstantBuffer<std::array<float, 4>> _alpha;
  ObjectHandle _texture, _target, _screen;
  ImGuiContext* _imgui = nullptr;
  OverlayRenderer _renderer;
};

TEST_F(OverlayLeavesNoTrace, APassDrawnAfterTheOverlayEqualsTheSamePassBeforeIt) {
  const std::vector<float> before = DrawPass();
  ASSERT_EQ(before.size(), size_t(PASS_WIDTH) * PASS_HEIGHT * 4);
  ASSERT_NE(PixelOf(before, PASS_WIDTH, 10, 10), PixelOf(before, PASS_WIDTH, 80, 50)) << "the pass draws a gradient";

  // The target wiped before the overlay draws, so that what the pass leaves undrawn shows.
  const float grey[4] = {0.25f, 0.25f, 0.25f, 1.0f};
  _ctx->SetRenderTarget(_target, ObjectHandle{}, grey);

  const ImDrawData& data = BuildPanels();
  std::set<std::vector<float>> rectangles;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    for (const ImDrawCmd& command : data.CmdLists[n]->CmdBuffer) {
      rectangles.insert({command.ClipRect.x, command.ClipRect.y, command.ClipRect.z, command.ClipRect.w});
    }
  }
  ASSERT_GE(rectangles.size(), 3u) << "the panels draw inside several scissor rectangles";
  const float black[4] = {0, 0, 0, 0};
  _ctx->SetRenderTarget(_screen, ObjectHandle{}, black);
  _renderer.Draw(data, SCREEN_WIDTH, SCREEN_HEIGHT, 1.0);
  const std::vector<float> screen = Read(_screen);
  EXPECT_NE(PixelOf(screen, SCREEN_WIDTH, 100, 30), (Rgba{0, 0, 0, 0})) << "the overlay drew its first panel";
  EXPECT_EQ(PixelOf(screen, SCREEN_WIDTH, 300, 20), (Rgba{0, 0, 0, 0})) << "and nothing beside its panels";

  const std::vector<float> after = DrawPass();
  ASSERT_EQ(after.size(), before.size());
  size_t differing = 0;
  for (size_t i = 0; i < before.size(); i += 4) {
    if (!std::equal(&before[i], &before[i] + 4, &after[i])) ++differing;
  }
  EXPECT_EQ(differing, 0u) << "pixels of the pass changed by the overlay drawn before it; e.g. at (48, 32) "
                           << PixelOf(before, PASS_WIDTH, 48, 32)[0] << " became " << PixelOf(after, PASS_WIDTH, 48, 32)[0];
}

// The pass timer names each draw after the effect rendering: the overlay's draws, coming after the
// last effect's, are the overlay's, so the Frame panel and the timing report do not list them
// among that effect's passes; and they are one pass, timed once behind the last of them.
TEST_F(OverlayLeavesNoTrace, TheOverlaysDrawsAreTimedAsOnePassOfItsOwn) {
  FreshTables fresh;  // a pass timer of its own, gone with the test
  fresh->EnablePassTimer();
  OverlayRenderer renderer;
  ASSERT_TRUE(renderer.Init(_ctx));
  GpuBundle white;
  ASSERT_TRUE(white.Create(BundleOptions()
                               .DepthStencilDesc(depthDescDepthDisabled)
                               .RasterizerDesc(rasterizeDescCullNone)
                               .VertexShader("shaders/out/quad", "VsMain")
                               .PixelShader("shaders/out/basic", "PsPos")));
  const ObjectHandle target = fresh->CreateRenderTarget(SCREEN_WIDTH, SCREEN_HEIGHT, DXGI_FORMAT_R8G8B8A8_UNORM, RT_SHADER_RESOURCE);
  ASSERT_TRUE(target);
  fresh->BeginEffectRender("probe", 1.0);
  _ctx->SetRenderTarget(target, ObjectHandle{});
  _ctx->SetBundle(white);
  _dc->Draw(6, 0);
  const ImDrawData& panels = BuildPanels();
  int commands = 0;
  for (int n = 0; n < panels.CmdListsCount; ++n) commands += panels.CmdLists[n]->CmdBuffer.Size;
  ASSERT_GT(commands, 1) << "the panels should take several draws";
  renderer.Draw(panels, SCREEN_WIDTH, SCREEN_HEIGHT, 1.0);
  fresh->BeginEffectRender("after", 1.0);  // an effect of the next frame is timed apart again
  _dc->Draw(6, 0);
  const std::vector<PassTimer::Pass> passes = fresh->GetPassTimer()->Collect(true);
  fresh->ReleaseRenderTarget(target);

  ASSERT_EQ(passes.size(), 3u) << "the effect's pass, the overlay's, the next effect's";
  EXPECT_EQ(passes[0].effect, "probe");
  EXPECT_EQ(passes[1].effect, OverlayRenderer::PASS_NAME);
  EXPECT_EQ(passes[1].index, 0);
  EXPECT_NE(passes[1].shader.find("overlay"), std::string::npos) << passes[1].shader;
  EXPECT_EQ(passes[1].draws, std::to_string(commands) + " draws");
  EXPECT_EQ(passes[2].effect, "after");
  EXPECT_EQ(passes[2].draws, "full screen");
}

}  // namespace
}  // namespace kelv::test
