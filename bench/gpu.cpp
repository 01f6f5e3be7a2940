// The GPU layer's overhead: the same work issued through the graphics subsystem and the layer, and
// as raw OpenGL calls on the same context. Each pair's ratio is what the layer costs.
//
//   BundleDraw/Layer vs BundleDraw/RawGl    one small triangle: bind a bundle, set its constants, draw
//   Blur1280x720/Layer vs Blur1280x720/RawGl  FullscreenEffect::Blur at half resolution, finished
//
// Headless (a hidden window holds the context); needs an X display. Reads the shaders from the
// resources.dat beside the bench's build directory, or the file named by ORVANE_ARCHIVE.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/debug_api.hpp"
#include "graphics/fullscreen_effect.hpp"
#include "graphics/gpu_objects.hpp"
#include "graphics/graphics.hpp"
#include "graphics/graphics_context.hpp"
#include "resources/resource_manager.hpp"

namespace kelv {
namespace {

// Draws queue up in the driver; both variants wait for the GPU this often so the queue stays short.
constexpr int64_t DRAWS_PER_FINISH = 256;

std::string ArchivePath() {
  if (const char* path = std::getenv("ORVANE_ARCHIVE")) return path;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "resources.dat").string();
}

bool GraphicsReady() {
  static const bool ready = [] {
    if (!RESOURCE_MANAGER_STATIC::Create(ArchivePath().c_str())) return false;
    Graphics::SetDisplayChoice({64, 64, true, true});
    return Graphics::CreateWithConfigDialog(nullptr, nullptr);
  }();
  return ready;
}

// The GLSL and binding records of a compiled shader in the archive.
ShaderContainer Container(const char* name) {
  std::vector<char> bytes;
  ShaderContainer container;
  if (!RESOURCE_MANAGER.LoadFile(name, &bytes) || !ReadShaderContainer(bytes.data(), bytes.size(), container)) {
    std::fprintf(stderr, "bench_gpu: cannot read %s\n", name);
    std::exit(1);
  }
  return container;
}

GLuint Program(GLenum stage, const ShaderContainer& container) {
  const char* source = container.glsl.c_str();
  return glCreateShaderProgramv(stage, 1, &source);
}

uint32_t BindingOf(const ShaderContainer& container, BindingKind kind, uint32_t slot) {
  for (const ShaderBinding& b : container.bindings) {
    if (b.kind == kind && b.slot == slot) return b.glBinding;
  }
  std::fprintf(stderr, "bench_gpu: shader has no binding of kind %u slot %u\n", unsigned(kind), slot);
  std::exit(1);
}

GLuint Framebuffer(GLuint texture) {
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
  return framebuffer;
}

// ------------------------------------------------------------------------------------------------
// Bundle bind + draw.

struct TriangleScene {
  GpuBundle bundle;
  ConstantBuffer<DebugApi::PerFrame> matrices;
  ObjectHandle target;

  TriangleScene() {
    bundle.Create(BundleOptions()
                      .DepthStencilDesc(depthDescDepthDisabled)
                      .RasterizerDesc(rasterizeDescCullNone)
                      .VertexShader("shaders/out/basic", "VsPosColor")
                      .PixelShader("shaders/out/basic", "PsPosColor")
                      .VertexFlags(VF_POS | VF_COLOR)
                      .DynamicVb(3, sizeof(PosCol)));
    matrices.Create();
    matrices._data = {Matrix::Identity(), Matrix::Identity(), Matrix::Identity(), Matrix::Identity()};
    GraphicsContext* ctx = g_Graphics->GetGraphicsContext();
    auto* v = static_cast<PosCol*>(ctx->MapWriteDiscard(bundle.objects._vb));
    // A triangle of about one pixel: the cost is the submission, not the rasterisation.
    v[0] = {{0.0f, 0.0f, 0.5f}, {1, 1, 1, 1}};
    v[1] = {{0.0f, 0.03f, 0.5f}, {1, 1, 1, 1}};
    v[2] = {{0.03f, 0.0f, 0.5f}, {1, 1, 1, 1}};
    ctx->Unmap(bundle.objects._vb);
    target = g_Graphics->CreateRenderTarget(64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, RT_SHADER_RESOURCE);
  }
};

TriangleScene& Scene() {
  static TriangleScene scene;
  return scene;
}

void BM_BundleDraw_Layer(benchmark::State& state) {
  if (!GraphicsReady()) return state.SkipWithError("no Graphics");
  TriangleScene& scene = Scene();
  GraphicsContext* ctx = g_Graphics->GetGraphicsContext();
  ctx->SetRenderTarget(scene.target, ObjectHandle{});
  int64_t draws = 0;
  for (auto _ : state) {
    ctx->SetBundle(scene.bundle);
    scene.matrices.Set(ctx, Vertex);
    ctx->_context->Draw(3, 0);
    if (++draws % DRAWS_PER_FINISH == 0) glFinish();
  }
  glFinish();
}
BENCHMARK(BM_BundleDraw_Layer);

void BM_BundleDraw_RawGl(benchmark::State& state) {
  if (!GraphicsReady()) return state.SkipWithError("no Graphics");
  TriangleScene& scene = Scene();
  const ShaderContainer vsCode = Container("shaders/out/basic_VsPosColor.vso");
  const ShaderContainer psCode = Container("shaders/out/basic_PsPosColor.pso");
  const GLuint vs = Program(GL_VERTEX_SHADER, vsCode), ps = Program(GL_FRAGMENT_SHADER, psCode);
  GLuint pipeline = 0, vertexArray = 0, vertexBuffer = 0, constants = 0;
  glCreateProgramPipelines(1, &pipeline);
  glCreateVertexArrays(1, &vertexArray);
  for (const ShaderInput& input : vsCode.inputs) {
    const bool position = input.semantic == "POSITION";
    glEnableVertexArrayAttrib(vertexArray, input.location);
    glVertexArrayAttribFormat(vertexArray, input.location, position ? 3 : 4, GL_FLOAT, GL_FALSE, position ? 0 : 12);
    glVertexArrayAttribBinding(vertexArray, input.location, 0);
  }
  glCreateBuffers(1, &vertexBuffer);
  glNamedBufferData(vertexBuffer, 3 * sizeof(PosCol), nullptr, GL_DYNAMIC_DRAW);
  void* v = glMapNamedBuffer(vertexBuffer, GL_WRITE_ONLY);
  const PosCol triangle[3] = {{{0.0f, 0.0f, 0.5f}, {1, 1, 1, 1}},
                              {{0.0f, 0.03f, 0.5f}, {1, 1, 1, 1}},
                              {{0.03f, 0.0f, 0.5f}, {1, 1, 1, 1}}};
  std::memcpy(v, triangle, sizeof triangle);
  glUnmapNamedBuffer(vertexBuffer);
  glCreateBuffers(1, &constants);
  glNamedBufferData(constants, sizeof(DebugApi::PerFrame), nullptr, GL_DYNAMIC_DRAW);
  const GLuint constantsBinding = BindingOf(vsCode, BindingKind::ConstantBuffer, 0);
  const GLuint framebuffer = Framebuffer(g_Graphics->GetTexture2D(scene.target)->_glTexture);

  int64_t draws = 0;
  for (auto _ : state) {
    // What one bind and draw asks of OpenGL: programs, inputs, target, fixed-function state, constants.
    glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, vs);
    glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, ps);
    glBindProgramPipeline(pipeline);
    glVertexArrayVertexBuffer(vertexArray, 0, vertexBuffer, 0, sizeof(PosCol));
    glBindVertexArray(vertexArray);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, 64, 64);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    void* mapped = glMapNamedBufferRange(constants, 0, sizeof(DebugApi::PerFrame),
                                         GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    std::memcpy(mapped, &scene.matrices._data, sizeof(DebugApi::PerFrame));
    glUnmapNamedBuffer(constants);
    glBindBufferBase(GL_UNIFORM_BUFFER, constantsBinding, constants);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    if (++draws % DRAWS_PER_FINISH == 0) glFinish();
  }
  glFinish();
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  g_Graphics->_immediateContext->InvalidateGlState();  // the raw calls changed what the layer bound
}
BENCHMARK(BM_BundleDraw_RawGl);

// ------------------------------------------------------------------------------------------------
// Blur of a 1280x720 picture at half resolution.

constexpr int32_t WIDTH = 1280, HEIGHT = 720, HALF_W = WIDTH / 2, HALF_H = HEIGHT / 2;
constexpr float RADIUS = 8.0f;

struct BlurInput {
  ObjectHandle input, output;
  BlurInput() {
    input = g_Graphics->CreateRenderTarget(WIDTH, HEIGHT, DXGI_FORMAT_R16G16B16A16_FLOAT, RT_SHADER_RESOURCE);
    output = g_Graphics->CreateRenderTarget(WIDTH, HEIGHT, DXGI_FORMAT_R16G16B16A16_FLOAT,
                                            RT_SHADER_RESOURCE | RT_UNORDERED_ACCESS);
    const float grey[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    g_Graphics->GetGraphicsContext()->SetRenderTarget(input, ObjectHandle{}, grey);
    g_Graphics->GetGraphicsContext()->_context->OMSetRenderTargets(0, nullptr, nullptr);
  }
};

BlurInput& Pictures() {
  static BlurInput pictures;
  return pictures;
}

void BM_Blur1280x720_Layer(benchmark::State& state) {
  if (!GraphicsReady()) return state.SkipWithError("no Graphics");
  BlurInput& p = Pictures();
  for (auto _ : state) {
    g_Graphics->PostProcess()->Blur(p.input, p.output, {WIDTH, HEIGHT}, RADIUS, 2);
    glFinish();
  }
}
BENCHMARK(BM_Blur1280x720_Layer)->Unit(benchmark::kMillisecond);

GLuint HdrTexture(int32_t width, int32_t height) {
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_RGBA16F, width, height);
  return texture;
}

void BM_Blur1280x720_RawGl(benchmark::State& state) {
  if (!GraphicsReady()) return state.SkipWithError("no Graphics");
  BlurInput& p = Pictures();
  const ShaderContainer quadCode = Container("shaders/out/common_VsQuad.vso");
  const ShaderContainer copyCode = Container("shaders/out/common_PsCopy.pso");
  const ShaderContainer boxCode = Container("shaders/out/blur_BoxBlurX.cso");
  const ShaderContainer transposeCode = Container("shaders/out/blur_BlurTranspose.cso");
  const GLuint quad = Program(GL_VERTEX_SHADER, quadCode), copy = Program(GL_FRAGMENT_SHADER, copyCode);
  const GLuint box = Program(GL_COMPUTE_SHADER, boxCode), transpose = Program(GL_COMPUTE_SHADER, transposeCode);
  const GLuint copyUnit = BindingOf(copyCode, BindingKind::SampledTexture, 0);
  const GLuint sourceUnit = BindingOf(boxCode, BindingKind::LoadedTexture, 0);
  const GLuint imageUnit = BindingOf(boxCode, BindingKind::Image, 0);
  const GLuint blockBinding = BindingOf(boxCode, BindingKind::ConstantBuffer, 0);

  GLuint pipeline = 0, vertexArray = 0, sampler = 0, constants = 0;
  glCreateProgramPipelines(1, &pipeline);
  glUseProgramStages(pipeline, GL_VERTEX_SHADER_BIT, quad);
  glUseProgramStages(pipeline, GL_FRAGMENT_SHADER_BIT, copy);
  glCreateVertexArrays(1, &vertexArray);
  glCreateSamplers(1, &sampler);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glCreateBuffers(1, &constants);
  glNamedBufferData(constants, 16, nullptr, GL_DYNAMIC_DRAW);

  const GLuint input = g_Graphics->GetTexture2D(p.input)->_glTexture;
  const GLuint output = g_Graphics->GetTexture2D(p.output)->_glTexture;
  const GLuint down = HdrTexture(HALF_W, HALF_H), a = HdrTexture(HALF_W, HALF_H), b = HdrTexture(HALF_W, HALF_H);
  const GLuint c = HdrTexture(HALF_H, HALF_W), e = HdrTexture(HALF_H, HALF_W);
  const GLuint downFramebuffer = Framebuffer(down), outputFramebuffer = Framebuffer(output);

  auto draw = [&](GLuint framebuffer, GLuint source, int32_t width, int32_t height) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glBindProgramPipeline(pipeline);
    glBindVertexArray(vertexArray);
    glBindTextureUnit(copyUnit, source);
    glBindSampler(copyUnit, sampler);
    glDrawArrays(GL_TRIANGLES, 0, 6);
  };
  auto setSize = [&](int32_t width, int32_t height) {
    const struct {
      int32_t width, height;
      float radius, pad;
    } block = {width, height, RADIUS, 0.0f};
    glNamedBufferSubData(constants, 0, sizeof block, &block);
    glBindBufferBase(GL_UNIFORM_BUFFER, blockBinding, constants);
  };
  auto pass = [&](GLuint program, GLuint source, GLuint destination, GLuint groups) {
    glUseProgram(program);
    glBindTextureUnit(sourceUnit, source);
    glBindImageTexture(imageUnit, destination, 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA16F);
    glDispatchCompute(groups, 1, 1);
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    glUseProgram(0);
  };

  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  for (auto _ : state) {
    draw(downFramebuffer, input, HALF_W, HALF_H);
    setSize(HALF_W, HALF_H);
    pass(box, down, a, HALF_H / 256 + 1);
    pass(box, a, b, HALF_H / 256 + 1);
    pass(transpose, b, c, HALF_H / 256 + 1);
    setSize(HALF_H, HALF_W);
    pass(box, c, e, HALF_W / 256 + 1);
    pass(box, e, c, HALF_W / 256 + 1);
    pass(transpose, c, down, HALF_W / 256 + 1);
    draw(outputFramebuffer, down, WIDTH, HEIGHT);
    glFinish();
  }
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  g_Graphics->_immediateContext->InvalidateGlState();  // the raw calls changed what the layer bound
}
BENCHMARK(BM_Blur1280x720_RawGl)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelv
