// The GPU layer's overhead: the same work issued through the graphics subsystem and the layer, and
// as raw OpenGL calls on the same context. Each pair's ratio is what the layer costs.
//
//   BundleDraw/Layer vs BundleDraw/RawGl      the same bundle bound and drawn again and again: after
//                                             the first time the layer finds everything bound and
//                                             skips it, where the raw side makes every call each
//                                             time (what the cache saves, not what the layer costs)
//   BundleSwitch/Layer vs BundleSwitch/RawGl  a frame of four passes, each with its own programs,
//                                             vertex buffer, texture, sampler, blend, depth and
//                                             rasterizer state and constants, drawn in turn; the raw
//                                             side calls OpenGL only for what differs from the pass
//                                             before, as a careful hand-written renderer does (what
//                                             the layer costs)
//   Blur1280x720/Layer vs Blur1280x720/RawGl  FullscreenEffect::Blur at half resolution, finished
//
// Headless: a hidden window on the display holds the context, or with none named (no DISPLAY, no
// WAYLAND_DISPLAY) an off-screen one through EGL, so it needs no display server. Reads the shaders
// from the resources.dat beside the bench's build directory, or the file named by ORVANE_ARCHIVE.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <array>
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
#include "platform/system/process_memory.hpp"
#include "resources/resource_manager.hpp"

namespace kelv {
namespace {

// Draws queue up in the driver; both variants wait for the GPU this often so the queue stays short.
constexpr int64_t DRAWS_PER_FINISH = 256;

// The environment variable wins even when it is set to an empty string, since getenv then returns
// a non-null pointer. Otherwise the path is built from the running binary: /src/build/bench_gpu
// loses its file name, then the build directory, and gives /src/resources.dat.
std::string ArchivePath() {
  if (const char* path = std::getenv("ORVANE_ARCHIVE")) return path;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "resources.dat").string();
}

// The function-local static runs the setup once and keeps its outcome, so after a failure each
// later benchmark skips itself without a new attempt. The order matters: the archive must be open
// and the display choice set before Graphics is created. Call this before Scene, Switches or
// Pictures, whose constructors use g_Graphics.
bool GraphicsReady() {
  static const bool ready = [] {
    platform::KeepFreedMemory();  // as the demo does first: both variants draw with the same allocator
    if (!RESOURCE_MANAGER_STATIC::Create(ArchivePath().c_str())) return false;
    Graphics::SetDisplayChoice({64, 64, true, true});
    return Graphics::CreateWithConfigDialog(nullptr, nullptr);
  }();
  return ready;
}

// The GLSL and binding records of a compiled shader in the archive.
ShaderContainer Container(const char* name) {
  // Reading and parsing share one failure path that ends the whole process: without the GLSL the
  // raw variant has nothing to draw with. A caller therefore gets a parsed container or does not
  // get control back.
  std::vector<char> bytes;
  ShaderContainer container;
  if (!RESOURCE_MANAGER.LoadFile(name, &bytes) || !ReadShaderContainer(bytes.data(), bytes.size(), container)) {
    std::fprintf(stderr, "bench_gpu: cannot read %s\n", name);
    std::exit(1);
  }
  return container;
}

// Compiles and links one stage as a separable program, the form glUseProgramStages needs to put it
// into a pipeline; the blur's compute programs go to glUseProgram directly. OpenGL copies the
// source during the call, so the container need not outlive it.
GLuint Program(GLenum stage, const ShaderContainer& container) {
  const char* source = container.glsl.c_str();
  return glCreateShaderProgramv(stage, 1, &source);
}

// Translates a shader's kind and slot into the binding number its GLSL was given, so the raw side
// binds to the points the shader reads from. The first matching record is returned. A missing one
// ends the process, which is why no return follows the loop.
uint32_t BindingOf(const ShaderContainer& container, BindingKind kind, uint32_t slot) {
  for (const ShaderBinding& b : container.bindings) {
    if (b.kind == kind && b.slot == slot) return b.glBinding;
  }
  std::fprintf(stderr, "bench_gpu: shader has no binding of kind %u slot %u\n", unsigned(kind), slot);
  std::exit(1);
}

// Attaches mip level 0 as the sole colour target. The direct-state calls name the object
// themselves, so the framebuffer bound at the time stays bound.
GLuint Framebuffer(GLuint texture) {
  GLuint framebuffer = 0;
  glCreateFramebuffers(1, &framebuffer);
  glNamedFramebufferTexture(framebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
  return framebuffer;
}

// ------------------------------------------------------------------------------------------------
// Bundle bind + draw.

struct TriangleScene {
  // The raw variant shares the target and the matrices of this scene but builds its own programs
  // and vertex buffer, so the bundle serves the layer's side alone.
  GpuBundle bundle;
  ConstantBuffer<DebugApi::PerFrame> matrices;
  ObjectHandle target;

  // Needs a working g_Graphics, so it must run after GraphicsReady has returned true. Everything
  // that is made once happens here, outside the timed loops.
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
    // The mapped buffer holds exactly the three vertices that DynamicVb asked for; a fourth would
    // write past its end. The pointer is for use up to the Unmap below.
    auto* v = static_cast<PosCol*>(ctx->MapWriteDiscard(bundle.objects._vb));
    // A triangle of about one pixel: the cost is the submission, not the rasterisation.
    v[0] = {{0.0f, 0.0f, 0.5f}, {1, 1, 1, 1}};
    // The 64-pixel target spans two units of clip space, so a leg of 0.03 covers 0.03 * 64 / 2 =
    // 0.96 pixel.
    v[1] = {{0.0f, 0.03f, 0.5f}, {1, 1, 1, 1}};
    v[2] = {{0.03f, 0.0f, 0.5f}, {1, 1, 1, 1}};
    ctx->Unmap(bundle.objects._vb);
    target = g_Graphics->CreateRenderTarget(64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, RT_SHADER_RESOURCE);
  }
};

// Built on the first call and then kept, because the library may call a benchmark function several
// times while it settles the iteration count, and both variants use the same scene.
TriangleScene& Scene() {
  static TriangleScene scene;
  return scene;
}

void BM_BundleDraw_Layer(benchmark::State& state) {
  if (!GraphicsReady()) return state.SkipWithError("no Graphics");
  TriangleScene& scene = Scene();
  GraphicsContext* ctx = g_Graphics->GetGraphicsContext();
  // Bound once ahead of the loop, whereas the raw variant binds its framebuffer again for each
  // draw.
  ctx->SetRenderTarget(scene.target, ObjectHandle{});
  int64_t draws = 0;
  for (auto _ : state) {
    ctx->SetBundle(scene.bundle);
    scene.matrices.Set(ctx, Vertex);
    ctx->_context->Draw(3, 0);
    // This wait falls inside the timed loop, so the GPU's share of the work is counted, spread
    // over 256 draws.
    if (++draws % DRAWS_PER_FINISH == 0) glFinish();
  }
  // The timer has stopped when the loop ends. This wait empties the queue so that leftover draws
  // do not run into the next benchmark's time.
  glFinish();
}
BENCHMARK(BM_BundleDraw_Layer);

// Repeats the layer's draw with the same two shaders from the archive, the same triangle, matrices
// and target. All objects are made before the loop, so the timed part holds binds, one constants
// upload and the draw.
void BM_BundleDraw_RawGl(benchmark::State& state) {
  if (!GraphicsReady()) return state.SkipWithError("no Graphics");
  TriangleScene& scene = Scene();
  const ShaderContainer vsCode = Container("shaders/out/basic_VsPosColor.vso");
  const ShaderContainer psCode = Container("shaders/out/basic_PsPosColor.pso");
  const GLuint vs = Program(GL_VERTEX_SHADER, vsCode), ps = Program(GL_FRAGMENT_SHADER, psCode);
  GLuint pipeline = 0, vertexArray = 0, vertexBuffer = 0, constants = 0;
  glCreateProgramPipelines(1, &pipeline);
  glCreateVertexArrays(1, &vertexArray);
  // Describes PosCol to OpenGL: the position is three floats at offset 0, and the other input is
  // taken as a colour of four floats at offset 3 * 4 = 12 bytes. An input with another semantic
  // would also be read as that colour, so a change to PosCol or to the shader's inputs must be
  // followed here.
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
  // These must stay the same vertices that TriangleScene writes, or the two variants no longer
  // draw the same thing.
  std::memcpy(v, triangle, sizeof triangle);
  glUnmapNamedBuffer(vertexBuffer);
  glCreateBuffers(1, &constants);
  glNamedBufferData(constants, sizeof(DebugApi::PerFrame), nullptr, GL_DYNAMIC_DRAW);
  const GLuint constantsBinding = BindingOf(vsCode, BindingKind::ConstantBuffer, 0);
  // The layer's own texture is wrapped in a raw framebuffer, so both variants write to the same
  // pixels in the same format.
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
    // Invalidating the whole buffer lets the driver hand out fresh storage instead of waiting for
    // queued draws that still read the previous constants. The old contents are lost, so the full
    // struct has to be written each time.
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
// Switching between the bundles of a frame's passes.

constexpr int32_t SWITCH_TARGET_SIZE = 16;  // small, so the cost is the submission, not the pixels

// The four passes: two untextured triangles with constants of their own, two textured quads.
struct PassLook {
  // Also decides what the pass owns: a quad gets a texture and sampler, a triangle a vertex buffer
  // and constants.
  bool quad;                        // VsQuad + PsCopy with a texture, else VsPosColor + PsPosColor
  const gpu::BlendDesc* blend;      // null: opaque
  // Null leaves the bundle's default in place, which the raw side takes as depth test and depth
  // writes on.
  const gpu::DepthStencilDesc* depth;
  // Null likewise keeps the default, taken on the raw side as culling back faces.
  const gpu::RasterizerDesc* raster;
  float shade;                      // the vertex colour or the texture's grey
};

// The order is chosen so that neighbours differ in blend, depth and rasterizer state, also from
// the last pass back to the first. Passes 1 and 3 share their depth and rasterizer choice but are
// not adjacent. Reordering the rows could let state carry over and make the switches cheaper.
std::array<PassLook, 4> PassLooks() {
  return {{{false, nullptr, nullptr, &rasterizeDescCullNone, 1.0f},
           {true, &blendDescBlendOneOne, &depthDescDepthDisabled, nullptr, 0.25f},
           {false, &blendDescAlphaBlend, &depthDescDepthWriteDisabled, &rasterizeDescCullFront, 0.5f},
           {true, &blendDescPreMultipliedAlpha, &depthDescDepthDisabled, nullptr, 0.75f}}};
}

// A tiny triangle near the target's corner, in a colour of its own.
std::array<PosCol, 3> Triangle(float shade) {
  // A leg of 0.1 on the 16-pixel target covers 0.1 * 16 / 2 = 0.8 pixel. The corners run up and
  // then down to the right, which is clockwise on screen, and this matters because some passes
  // cull.
  return {{{{-1.0f, -1.0f, 0.5f}, {shade, shade, shade, 0.5f}},
           {{-1.0f, -0.9f, 0.5f}, {shade, shade, shade, 0.5f}},
           {{-0.9f, -1.0f, 0.5f}, {shade, shade, shade, 0.5f}}}};
}

// Holds the layer's bundles for the four passes plus what both variants share: the textures, the
// constants' data and the target.
struct SwitchScene {
  struct Pass {
    GpuBundle bundle;
    // Created for the triangle passes alone; in a quad pass it stays untouched and must not be
    // set.
    ConstantBuffer<DebugApi::PerFrame> constants;
    // Stays empty in a triangle pass, and the layer's draw loop relies on that to choose between
    // binding a texture and setting constants.
    ObjectHandle texture;
  };
  std::array<Pass, 4> passes;
  ObjectHandle target;

  SwitchScene() {
    GraphicsContext* ctx = g_Graphics->GetGraphicsContext();
    const std::array<PassLook, 4> looks = PassLooks();
    for (size_t i = 0; i < passes.size(); ++i) {
      const PassLook& look = looks[i];
      BundleOptions options;
      if (look.quad) {
        // No vertex flags or vertex buffer are given: VsQuad is drawn without vertex input, as the
        // raw side's attribute-free vertex array shows.
        options.VertexShader("shaders/out/common", "VsQuad").PixelShader("shaders/out/common", "PsCopy");
      } else {
        options.VertexShader("shaders/out/basic", "VsPosColor")
            .PixelShader("shaders/out/basic", "PsPosColor")
            .VertexFlags(VF_POS | VF_COLOR)
            .DynamicVb(3, sizeof(PosCol));
      }
      // A null description is skipped rather than replaced, so BundleOptions keeps its own default
      // for that state.
      if (look.blend) options.BlendDesc(*look.blend);
      if (look.depth) options.DepthStencilDesc(*look.depth);
      if (look.raster) options.RasterizerDesc(*look.raster);
      Pass& pass = passes[i];
      pass.bundle.Create(options);
      if (look.quad) {
        // A sampler of the pass's own in the slot PsCopy samples with, as a pass that tiles a picture has.
        gpu::SamplerDesc sampler;
        // Only passes 1 and 3 are quads: pass 1 gets linear filtering with clamping, pass 3 point
        // filtering with wrapping. The sampler therefore changes between the two. The raw variant
        // repeats this choice by the same index, so both places must change together.
        sampler.Filter = i == 1 ? D3D11_FILTER_MIN_MAG_MIP_LINEAR : D3D11_FILTER_MIN_MAG_MIP_POINT;
        sampler.AddressU = sampler.AddressV = i == 1 ? D3D11_TEXTURE_ADDRESS_CLAMP : D3D11_TEXTURE_ADDRESS_WRAP;
        pass.bundle.state._samplers[1] = g_Graphics->CreateSamplerState(sampler);
        pass.texture = g_Graphics->CreateRenderTarget(8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, RT_SHADER_RESOURCE);
        const float grey[4] = {look.shade, look.shade, look.shade, 1.0f};
        // Handing over the grey with the target is what fills the texture; no draw goes into it.
        // For pass 1 the shade 0.25 gives {0.25, 0.25, 0.25, 1}.
        ctx->SetRenderTarget(pass.texture, ObjectHandle{}, grey);
      } else {
        auto* v = static_cast<PosCol*>(ctx->MapWriteDiscard(pass.bundle.objects._vb));
        const std::array<PosCol, 3> triangle = Triangle(look.shade);
        std::copy(triangle.begin(), triangle.end(), v);
        ctx->Unmap(pass.bundle.objects._vb);
        pass.constants.Create();
        pass.constants._data = {Matrix::Identity(), Matrix::Identity(), Matrix::Identity(), Matrix::Identity()};
      }
    }
    target = g_Graphics->CreateRenderTarget(SWITCH_TARGET_SIZE, SWITCH_TARGET_SIZE, DXGI_FORMAT_R8G8B8A8_UNORM,
                                            RT_SHADER_RESOURCE);
    // The last quad's texture is still bound as the render target here. It is released because the
    // passes are about to sample it, and reading a texture while it is the target gives undefined
    // results in OpenGL.
    ctx->_context->OMSetRenderTargets(0, nullptr, nullptr);
  }
};

// One scene for both variants, built on the first call. It needs GraphicsReady to have succeeded,
// as Scene does.
SwitchScene& Switches() {
  static SwitchScene scene;
  return scene;
}

// The four passes of SwitchScene through the layer, each frame after the present's reset when
// `afterReset`.
void SwitchThroughTheLayer(benchmark::State& state, bool afterReset) {
  if (!GraphicsReady()) return state.SkipWithError("no Graphics");
  SwitchScene& scene = Switches();
  GraphicsContext* ctx = g_Graphics->GetGraphicsContext();
  ctx->SetRenderTarget(scene.target, ObjectHandle{});
  int64_t draws = 0;
  for (auto _ : state) {
    if (afterReset) ctx->_context->InvalidateGlState();
    for (SwitchScene::Pass& pass : scene.passes) {
      ctx->SetBundle(pass.bundle);
      if (pass.texture) {
        ctx->SetShaderResource(pass.texture, Pixel);
      } else {
        pass.constants.Set(ctx, Vertex);
      }
      ctx->_context->Draw(3, 0);
    }
    if ((draws += 4) % DRAWS_PER_FINISH == 0) glFinish();
  }
  glFinish();
  state.SetItemsProcessed(state.iterations() * 4);
}

void BM_BundleSwitch_Layer(benchmark::State& state) { SwitchThroughTheLayer(state, false); }
BENCHMARK(BM_BundleSwitch_Layer);

// The same passes as the first of a frame, after the present forgot what OpenGL holds: every
// binding, the targets, the vertex arrays' buffers and the verdicts on the programs handed over again.
void BM_BundleSwitchAfterReset_Layer(benchmark::State& state) { SwitchThroughTheLayer(state, true); }
BENCHMARK(BM_BundleSwitchAfterReset_Layer);

// What a careful renderer keeps of OpenGL's state, to call it only for what changes.
struct RawState {
  // The start values stand for "unknown": ~0u is not expected as an object name, and -1 below
  // equals neither 0 nor 1. The first pass therefore makes its calls whatever state the context
  // was left in.
  GLuint pipeline = ~0u, vertexArray = ~0u, uniformBuffer = ~0u;
  GLuint texture = ~0u, sampler = ~0u;
  int blend = -1;  // 0 off, else the pass's blend function
  GLenum source = 0, destination = 0;
  int depthTest = -1, depthWrite = -1, cull = -1;
  GLenum culledFace = 0;

  // Compares against 0 or 1, with -1 as the unknown start. For example, held -1 and wanted false
  // still calls glDisable and stores 0; a second false then returns at once.
  static void Toggle(int& held, bool wanted, GLenum capability) {
    if (held == int(wanted)) return;
    if (wanted) glEnable(capability);
    else glDisable(capability);
    held = int(wanted);
  }
  // The factors are compared only while blending is on. OpenGL keeps them while it is off, so the
  // remembered pair stays true and switching back on with the same pair costs just the glEnable.
  void Blend(bool on, GLenum src, GLenum dst) {
    Toggle(blend, on, GL_BLEND);
    if (on && (src != source || dst != destination)) {
      glBlendFunc(src, dst);
      source = src;
      destination = dst;
    }
  }
  // With the test off OpenGL writes no depth either, so the mask is left alone and depthWrite
  // keeps telling what the context really holds. It is brought up to date at the next pass that
  // tests.
  void Depth(bool test, bool write) {
    Toggle(depthTest, test, GL_DEPTH_TEST);
    if (test && depthWrite != int(write)) {
      glDepthMask(write ? GL_TRUE : GL_FALSE);
      depthWrite = int(write);
    }
  }
  // Works like Blend: the face matters only while culling is on, and the start value 0 names no
  // face, so the first culling pass sets it.
  void Cull(bool on, GLenum face) {
    Toggle(cull, on, GL_CULL_FACE);
    if (on && face != culledFace) {
      glCullFace(face);
      culledFace = face;
    }
  }
};

void BM_BundleSwitch_RawGl(benchmark::State& state) {
  if (!GraphicsReady()) return state.SkipWithError("no Graphics");
  SwitchScene& scene = Switches();
  const ShaderContainer colourVsCode = Container("shaders/out/basic_VsPosColor.vso");
  const ShaderContainer colourPsCode = Container("shaders/out/basic_PsPosColor.pso");
  const ShaderContainer quadCode = Container("shaders/out/common_VsQuad.vso");
  const ShaderContainer copyCode = Container("shaders/out/common_PsCopy.pso");
  const GLuint constantsBinding = BindingOf(colourVsCode, BindingKind::ConstantBuffer, 0);
  const GLuint textureUnit = BindingOf(copyCode, BindingKind::SampledTexture, 0);

  // Made once, as a renderer makes them at load: per pass a program pipeline, a vertex array with
  // its buffer, constants or a texture and sampler, and what its states ask of OpenGL.
  struct RawPass {
    // Exactly one of constants and texture is made per pass and the other stays 0; the draw loop
    // branches on texture being nonzero.
    GLuint pipeline = 0, vertexArray = 0, constants = 0, texture = 0, sampler = 0;
    bool blend = false;
    GLenum source = GL_ONE, destination = GL_ZERO;
    bool depthTest = true, depthWrite = true, cull = true;
    GLenum culledFace = GL_BACK;
  };
  const std::array<PassLook, 4> looks = PassLooks();
  std::array<RawPass, 4> passes;
  for (size_t i = 0; i < passes.size(); ++i) {
    const PassLook& look = looks[i];
    RawPass& pass = passes[i];
    glCreateProgramPipelines(1, &pass.pipeline);
    // Each pass compiles programs of its own even where two passes use the same source, so a
    // pipeline change is also a change of programs.
    glUseProgramStages(pass.pipeline, GL_VERTEX_SHADER_BIT, Program(GL_VERTEX_SHADER, look.quad ? quadCode : colourVsCode));
    glUseProgramStages(pass.pipeline, GL_FRAGMENT_SHADER_BIT,
                       Program(GL_FRAGMENT_SHADER, look.quad ? copyCode : colourPsCode));
    glCreateVertexArrays(1, &pass.vertexArray);
    if (look.quad) {
      pass.texture = g_Graphics->GetTexture2D(scene.passes[i].texture)->_glTexture;
      glCreateSamplers(1, &pass.sampler);
      const bool linear = i == 1;
      // The OpenGL spelling of the samplers made in SwitchScene: linear or nearest is applied
      // within a level and between mip levels alike.
      glSamplerParameteri(pass.sampler, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
      glSamplerParameteri(pass.sampler, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
      glSamplerParameteri(pass.sampler, GL_TEXTURE_WRAP_S, linear ? GL_CLAMP_TO_EDGE : GL_REPEAT);
      glSamplerParameteri(pass.sampler, GL_TEXTURE_WRAP_T, linear ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    } else {
      for (const ShaderInput& input : colourVsCode.inputs) {
        const bool position = input.semantic == "POSITION";
        glEnableVertexArrayAttrib(pass.vertexArray, input.location);
        glVertexArrayAttribFormat(pass.vertexArray, input.location, position ? 3 : 4, GL_FLOAT, GL_FALSE,
                                  position ? 0 : 12);
        glVertexArrayAttribBinding(pass.vertexArray, input.location, 0);
      }
      GLuint vertexBuffer = 0;
      const std::array<PosCol, 3> triangle = Triangle(look.shade);
      glCreateBuffers(1, &vertexBuffer);
      glNamedBufferData(vertexBuffer, sizeof triangle, triangle.data(), GL_DYNAMIC_DRAW);
      // The vertex array remembers its buffer, so the buffer's name need not be kept, and binding
      // the array in the loop brings the vertices along.
      glVertexArrayVertexBuffer(pass.vertexArray, 0, vertexBuffer, 0, sizeof(PosCol));
      glCreateBuffers(1, &pass.constants);
      glNamedBufferData(pass.constants, sizeof(DebugApi::PerFrame), nullptr, GL_DYNAMIC_DRAW);
    }
    // Missing descriptions get Direct3D 11's defaults: depth test and writes on, back faces
    // culled. With no description the first test is already true, so the null pointer is not
    // followed.
    pass.depthTest = !look.depth || look.depth->DepthEnable;
    pass.depthWrite = !look.depth || look.depth->DepthWriteMask != D3D11_DEPTH_WRITE_MASK_ZERO;
    pass.cull = !look.raster || look.raster->CullMode != D3D11_CULL_NONE;
    pass.culledFace = look.raster && look.raster->CullMode == D3D11_CULL_FRONT ? GL_FRONT : GL_BACK;
    if (look.blend) {
      const gpu::RenderTargetBlendDesc& target = look.blend->RenderTarget[0];
      pass.blend = true;
      // Translates just the factors these four passes use: everything but SRC_ALPHA becomes ONE,
      // and everything but ONE becomes ONE_MINUS_SRC_ALPHA. A look with another blend factor needs
      // its own case here, or the two variants would blend differently.
      pass.source = target.SrcBlend == D3D11_BLEND_SRC_ALPHA ? GL_SRC_ALPHA : GL_ONE;
      pass.destination = target.DestBlend == D3D11_BLEND_ONE ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA;
    }
  }
  const GLuint framebuffer = Framebuffer(g_Graphics->GetTexture2D(scene.target)->_glTexture);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, SWITCH_TARGET_SIZE, SWITCH_TARGET_SIZE);
  // A program set with glUseProgram takes precedence over a bound program pipeline, so it has to
  // be cleared for the passes' pipelines to take effect.
  glUseProgram(0);
  // The production's triangles turn clockwise on screen (the quad's too): with OpenGL's default
  // the quads would be culled as back faces and the raw side would draw half the pixels.
  glFrontFace(GL_CW);

  RawState held;
  int64_t draws = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < passes.size(); ++i) {
      const RawPass& pass = passes[i];
      // The assignment inside the call records the new name and passes it on in one step, so the
      // held value cannot drift from what was bound. The lines below use the same form.
      if (held.pipeline != pass.pipeline) glBindProgramPipeline(held.pipeline = pass.pipeline);
      if (held.vertexArray != pass.vertexArray) glBindVertexArray(held.vertexArray = pass.vertexArray);
      held.Blend(pass.blend, pass.source, pass.destination);
      held.Depth(pass.depthTest, pass.depthWrite);
      held.Cull(pass.cull, pass.culledFace);
      if (pass.texture) {
        if (held.texture != pass.texture) glBindTextureUnit(textureUnit, held.texture = pass.texture);
        if (held.sampler != pass.sampler) glBindSampler(textureUnit, held.sampler = pass.sampler);
      } else {
        void* mapped = glMapNamedBufferRange(pass.constants, 0, sizeof(DebugApi::PerFrame),
                                             GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        std::memcpy(mapped, &scene.passes[i].constants._data, sizeof(DebugApi::PerFrame));
        glUnmapNamedBuffer(pass.constants);
        // The quads leave the uniform binding alone, but the two triangle passes own different
        // buffers, so in this sequence the binding changes at each triangle pass.
        if (held.uniformBuffer != pass.constants)
          glBindBufferBase(GL_UNIFORM_BUFFER, constantsBinding, held.uniformBuffer = pass.constants);
      }
      glDrawArrays(GL_TRIANGLES, 0, 3);
    }
    if ((draws += 4) % DRAWS_PER_FINISH == 0) glFinish();
  }
  glFinish();
  state.SetItemsProcessed(state.iterations() * 4);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_BLEND);
  // The depth mask also governs depth clears, so leaving it off would stop later code from
  // clearing a depth buffer.
  glDepthMask(GL_TRUE);
  g_Graphics->_immediateContext->InvalidateGlState();  // the raw calls changed what the layer bound
}
BENCHMARK(BM_BundleSwitch_RawGl);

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
    // Takes the input off the render target binding before the blur reads it as a texture.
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
    // Waiting in each iteration makes the measured time cover the blur on the GPU, not just its
    // submission. The raw variant waits at the same point.
    glFinish();
  }
}
BENCHMARK(BM_Blur1280x720_Layer)->Unit(benchmark::kMillisecond);

// Allocates a single mip level of fixed storage. Its format must match the one named in
// glBindImageTexture, since the compute passes write to these textures as images.
GLuint HdrTexture(int32_t width, int32_t height) {
  GLuint texture = 0;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture);
  glTextureStorage2D(texture, 1, GL_RGBA16F, width, height);
  return texture;
}

// Shrinks the picture to 640x360, runs the horizontal box blur twice, transposes to 360x640, blurs
// twice again, which now works along the original columns, transposes back and enlarges to
// 1280x720. One horizontal shader thus serves both directions.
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
  // These numbers are looked up in the box shader but used for the transpose as well, so both
  // shaders must give the source, the image and the constants the same bindings.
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
  // Width and height are swapped here because these two hold the transposed picture.
  const GLuint c = HdrTexture(HALF_H, HALF_W), e = HdrTexture(HALF_H, HALF_W);
  const GLuint downFramebuffer = Framebuffer(down), outputFramebuffer = Framebuffer(output);

  // Scales by drawing: the viewport has the destination's size and the linear sampler reads the
  // whole source. Six vertices make the quad's two triangles.
  auto draw = [&](GLuint framebuffer, GLuint source, int32_t width, int32_t height) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glBindProgramPipeline(pipeline);
    glBindVertexArray(vertexArray);
    glBindTextureUnit(copyUnit, source);
    glBindSampler(copyUnit, sampler);
    glDrawArrays(GL_TRIANGLES, 0, 6);
  };
  // The block is two integers and two floats, 16 bytes like the buffer, with pad filling the last
  // four. The size describes the source of the passes that follow, so it must be set again after
  // the picture is turned.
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
    // Image writes are not automatically visible to later reads. Without the barrier the next pass
    // could fetch texels from before this dispatch.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    // Clears the compute program so that the pipeline bound by draw takes effect again.
    glUseProgram(0);
  };

  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  for (auto _ : state) {
    draw(downFramebuffer, input, HALF_W, HALF_H);
    setSize(HALF_W, HALF_H);
    // The group count follows the source's height: 360 / 256 + 1 = 2 here, and 640 / 256 + 1 = 3
    // once the picture is turned.
    pass(box, down, a, HALF_H / 256 + 1);
    pass(box, a, b, HALF_H / 256 + 1);
    pass(transpose, b, c, HALF_H / 256 + 1);
    setSize(HALF_H, HALF_W);
    pass(box, c, e, HALF_W / 256 + 1);
    // Writing back into c is fine because the pass before has already consumed it. In the same way
    // the last transpose reuses down, which nothing has read since the first box pass.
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
