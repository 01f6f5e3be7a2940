// Shaders tuned live: a pixel shader loaded from a source folder is drawn, its source (or a file it
// includes) is changed on disk, and the next frame draws the new program behind the same handle; a
// source that does not compile leaves the last good picture and says where it broke.
#include <filesystem>
#include <fstream>

#include "common/temp_folder.hpp"
#include "graphics_fixture.hpp"
#include "live/live_tuning.hpp"

namespace kelv::test {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The colour comes from an included file, so that a change to an include is tried too.
std::string TintSource(const char* body) {
  return std::string(
             "#include \"tint.hlsli\"\n"
             "struct QuadVertex {\n"
             "  float4 pos : SV_Position;\n"
             "  float2 uv : TEXCOORD0;\n"
             "};\n"
             "float4 PsTint(QuadVertex v) : SV_Target {\n") +
         body + "\n}\n";
}

class LiveShaderTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    _dir = test::TestFolder();
    fs::create_directories(_dir / "blackboard");
    fs::create_directories(_dir / "shaders");
    Write(_dir / "shaders/tint.hlsli", "static const float4 TINT = float4(1, 0, 0, 1);\n");
    Write(_dir / "shaders/tint.hlsl", TintSource("  return TINT;"));
  }

  // One frame: the shader over a small target, read back in its middle.
  Rgba Draw(ObjectHandle ps) {
    const ObjectHandle rt = Pooled(8, 8, DXGI_FORMAT_R16G16B16A16_FLOAT, RT_SHADER_RESOURCE);
    _post->Execute(nullptr, 0, rt, {8, 8}, ObjectHandle{}, ps, true);
    return PixelAt(rt, 4, 4);
  }

  fs::path _dir;
};

TEST_F(LiveShaderTest, AChangedSourceDrawsOnTheNextFrameAndABrokenOneKeepsTheLastPicture) {
  LiveTuning live;
  ASSERT_TRUE(live.Open({_dir.string(), ""}));
  const ObjectHandle ps = g_Graphics->LoadPixelShaderFromFile("shaders/out/tint", "PsTint");
  ASSERT_TRUE(ps) << "compiled from the folder: the archive has no such shader";
  ExpectNear(Draw(ps), {1, 0, 0, 1}, 1e-3f, "as loaded");

  struct Case {
    const char* name;
    const char* file;
    std::string text;
    Rgba expected;
    const char* message;  // the start of the report
  };
  const Case cases[] = {
      {"source", "tint.hlsl", TintSource("  return TINT.bgra;"), {0, 0, 1, 1}, "reloaded tint.hlsl"},
      {"include", "tint.hlsli", "static const float4 TINT = float4(0, 1, 0, 1);\n", {0, 1, 0, 1}, "reloaded tint.hlsli (tint.hlsl)"},
      {"broken", "tint.hlsl", TintSource("  return TINT * undefinedName;"), {0, 1, 0, 1}, "tint.hlsl:7: error:"},
      {"mended", "tint.hlsl", TintSource("  return TINT.gbra;"), {1, 0, 0, 1}, "reloaded tint.hlsl"},
  };
  int64_t now = 1'000'000'000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(_dir / "shaders" / c.file, c.text);
    live.Poll(now);
    now += LiveTuning::SETTLE_TIME;
    live.Poll(now);
    EXPECT_EQ(live.LastMessage().rfind(c.message, 0), 0u) << live.LastMessage();
    ExpectNear(Draw(ps), c.expected, 1e-3f);
  }
  EXPECT_TRUE(g_Graphics->GetPixelShader(ps)) << "the handle still names a shader";
}

// Each reload puts a new program behind the handle and releases the one it replaced; a vertex
// shader refused for reading other inputs is released at once. Saving again and again leaves the
// device holding as many objects as before.
TEST_F(LiveShaderTest, ReloadsReleaseWhatTheyReplaceOrRefuse) {
  auto quad = [](const char* inputs, const char* position) {
    return std::string("float4 VsQuad(") + inputs + ") : SV_Position {\n  return " + position + ";\n}\n";
  };
  Write(_dir / "shaders/quad.hlsl", quad("float3 pos : POSITION", "float4(pos, 1)"));
  LiveTuning live;
  ASSERT_TRUE(live.Open({_dir.string(), ""}));
  const ObjectHandle ps = g_Graphics->LoadPixelShaderFromFile("shaders/out/tint", "PsTint");
  const std::vector<InputElementDesc> elements = {
      CD3D11_INPUT_ELEMENT_DESC("POSITION", DXGI_FORMAT_R32G32B32_FLOAT)};
  ObjectHandle layout;
  ASSERT_TRUE(g_Graphics->LoadVertexShaderFromFile("shaders/out/quad", "VsQuad", &layout, &elements));
  ExpectNear(Draw(ps), {1, 0, 0, 1}, 1e-3f, "as loaded");

  int64_t now = 1'000'000'000;
  auto save = [&](const char* file, const std::string& text) {
    Write(_dir / "shaders" / file, text);
    live.Poll(now);
    now += LiveTuning::SETTLE_TIME;
    live.Poll(now);
  };
  const gpu::Shader* first = g_Graphics->GetPixelShader(ps);
  for (int reload = 1; reload <= 4; ++reload) {
    SCOPED_TRACE(reload);
    const float green = float(reload) / 4;
    // Counted around the reload alone: a draw may make objects of its own the first times.
    const size_t objects = g_Graphics->_device->ObjectCount();
    save("tint.hlsli", "static const float4 TINT = float4(0, " + std::to_string(green) + ", 1, 1);\n");
    EXPECT_EQ(g_Graphics->_device->ObjectCount(), objects);
    ExpectNear(Draw(ps), {0, green, 1, 1}, 1e-3f);
    // No shader has been made at the first one's address yet: its name must be gone with it.
    if (reload == 1) {
      EXPECT_EQ(g_Graphics->DescribeShader(first), "an unnamed shader");
    }
  }
  EXPECT_EQ(g_Graphics->DescribeShader(g_Graphics->GetPixelShader(ps)), "shaders/out/tint (PsTint)");

  const size_t objects = g_Graphics->_device->ObjectCount();
  save("quad.hlsl", quad("float3 pos : POSITION, float4 colour : COLOR", "float4(pos, 1) + colour"));
  EXPECT_NE(live.LastMessage().find("its vertex inputs changed"), std::string::npos) << live.LastMessage();
  EXPECT_EQ(g_Graphics->_device->ObjectCount(), objects);
}

}  // namespace
}  // namespace kelv::test
