// Stages that cannot run together: the draw is skipped, and the reason is logged and counted once
// per combination instead of leaving an empty picture behind.

#include "core/log.hpp"
#include "gpu/gpu_fixture.hpp"

namespace kelv::gpu {
namespace {

// Takes lines: a point list cannot feed it.
constexpr const char* GS_LINES = R"(#version 450
layout(lines) in;
layout(line_strip, max_vertices = 2) out;
in gl_PerVertex { vec4 gl_Position; } gl_in[];
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) in vec4 vColorIn[];
layout(location = 0) out vec4 vColor;
void main() {
  for (int i = 0; i < 2; ++i) {
    gl_Position = gl_in[i].gl_Position;
    vColor = vColorIn[i];
    EmitVertex();
  }
  EndPrimitive();
}
)";

class ErrorLog : public LogSink {
 public:
  void Log(const LogEntry& entry) override {
    if (entry.severity == Error) _texts.push_back(entry.text);
  }
  std::vector<std::string> _texts;
};

struct MismatchCase {
  const char* name;
  const char* vs;  // null: the coloured-vertex shader
  const char* gs;  // null: none
  const char* ps;
  PrimitiveTopology topology;
  const char* reason;  // part of the logged text
};

void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.name; }

class PipelineMismatchTest : public GpuTest, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(PipelineMismatchTest, IsLoggedOnceAndDrawsNothing) {
  const MismatchCase& c = GetParam();
  BindPosColor(FullQuad(0.5f, 1, 0, 0));
  if (c.vs) _context->VSSetShader(MakeVs(c.vs, PosColorInputs()));
  _context->IASetPrimitiveTopology(c.topology);
  _context->PSSetShader(MakePs(c.ps));
  if (c.gs) {
    const auto bytes = Container(ShaderStage::Geometry, c.gs);
    GeometryShader* gs = nullptr;
    ASSERT_TRUE(_device->CreateGeometryShader(bytes.data(), bytes.size(), nullptr, &gs));
    _context->GSSetShader(gs);
  }

  ErrorLog log;
  _context->Draw(6, 0);
  _context->Draw(6, 0);
  _context->InvalidateGlState();  // checked again (as after every present), not reported again
  _context->Draw(6, 0);
  ASSERT_EQ(log._texts.size(), 1u);
  EXPECT_NE(log._texts[0].find(c.reason), std::string::npos) << log._texts[0];
  EXPECT_EQ(_device->ErrorCount(), 1u);  // the skipped draws raised no OpenGL error of their own
  _expectedErrors = 1;
  EXPECT_EQ(Pixel(8, 8), (Rgba{0, 0, 0, 0}));

  // The next pipeline is checked afresh and draws.
  BindPosColor(FullQuad(0.5f, 1, 0, 0));
  _context->GSSetShader(nullptr);
  _context->Draw(6, 0);
  EXPECT_EQ(Pixel(8, 8), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(log._texts.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipelineMismatchTest,
    ::testing::Values(
        MismatchCase{"SamplerTypesOfOneUnit", VS_3D_UNIT5, nullptr, PS_2D_UNIT5,
                     D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST, "does not validate"},
        MismatchCase{"GeometryInput", nullptr, GS_LINES, PS_COLOR,
                     D3D11_PRIMITIVE_TOPOLOGY_POINTLIST,
                     "the geometry shader takes lines but the draw gives points"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv::gpu
