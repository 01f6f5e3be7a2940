// Draws and dispatches: what must hold before a draw runs, handing the bindings over to OpenGL,
// and the check that OpenGL can run the bound programs together.

#include "gpu/context.hpp"

#include <algorithm>
#include <string>

#include "core/log.hpp"
#include "gpu/binding_cache.hpp"
#include "gpu/opengl.hpp"
#include "gpu/scene_fences.hpp"

namespace kelv::gpu {

namespace {

constexpr uint32_t VERTEX = uint32_t(ShaderStage::Vertex);
constexpr uint32_t PIXEL = uint32_t(ShaderStage::Pixel);
constexpr uint32_t GEOMETRY = uint32_t(ShaderStage::Geometry);
constexpr uint32_t COMPUTE = uint32_t(ShaderStage::Compute);

// How the log names a primitive, for a geometry shader fed another primitive than it takes.
const char* PrimitiveName(GLenum primitive) {
  switch (primitive) {
    case GL_POINTS: return "points";
    case GL_LINES: return "lines";
    case GL_LINES_ADJACENCY: return "lines with adjacency";
    case GL_TRIANGLES: return "triangles";
    case GL_TRIANGLES_ADJACENCY: return "triangles with adjacency";
    default: return "an unknown primitive";
  }
}

// A run of a long draw bins no more than this many triangles into llvmpipe's scene: some 10 MiB with
// the most inputs and clip planes a triangle can have, well inside the 36 MiB of a scene
// (scene_fences.hpp).
constexpr uint32_t TRIANGLES_PER_RUN = 16384;

// Draws `count` vertices or indices as one call, or, where `run` is shorter, in runs of `run` with
// the fence of the scene being recorded kept before each (scene_fences.hpp).
template <typename DrawRun>
void DrawInRuns(SceneFences* fences, uint32_t count, uint32_t run, DrawRun draw) {
  if (!fences || run == 0 || count <= run) return draw(0u, count);
  for (uint32_t first = 0; first < count; first += run) {
    fences->KeepCurrent();
    draw(first, std::min(run, count - first));
  }
}

}  // namespace

// The vertices or indices of a run of a long draw: whole primitives, as many as make at most
// TRIANGLES_PER_RUN triangles, counting what the geometry shader may emit for each. 0 where the
// draw is not cut: no fences are kept, or a strip, whose primitives share vertices.
uint32_t DeviceContext::RunLength() const {
  if (!_sceneFences) return 0;
  uint32_t verticesPerPrimitive = 0;
  switch (_topology) {
    case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST: verticesPerPrimitive = 1; break;
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST: verticesPerPrimitive = 2; break;
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST: verticesPerPrimitive = 3; break;
    default: return 0;
  }
  // A primitive's own triangle (or line or point), or a strip of what the geometry shader emits.
  const Shader* gs = _stages[GEOMETRY].shader;
  const uint32_t trianglesPerPrimitive = gs ? uint32_t(std::max(1, gs->_verticesOut - 2)) : 1;
  return std::max(1u, TRIANGLES_PER_RUN / trianglesPerPrimitive) * verticesPerPrimitive;
}

// Hands what a draw reads over to OpenGL: the programs first, as the pipeline check needs them in
// the pipeline, then the vertex arrays, state objects, viewports and each stage's resources.
bool DeviceContext::PrepareDraw() {
  Shader* vs = _stages[VERTEX].shader;
  if (!vs || !KnownTopology(_topology)) return false;  // nothing Direct3D would draw
  // Without a colour or depth target the draw has nowhere to go (OpenGL would report an
  // incomplete framebuffer instead).
  if (!_depthView && std::none_of(_renderTargets, _renderTargets + MAX_RENDER_TARGETS,
                                  [](const RenderTargetView* view) { return view != nullptr; })) {
    return false;
  }
  Shader* gs = _stages[GEOMETRY].shader;
  Shader* ps = _stages[PIXEL].shader;
  ApplyPrograms(vs, gs, ps);
  if (!PipelineUsable(vs, gs, ps)) return false;
  ApplyVertexArray();
  ApplyBlendState();
  ApplyDepthStencilState();
  ApplyRasterizerState();
  ApplyViewports();
  ApplyResources(ShaderStage::Vertex);
  ApplyResources(ShaderStage::Geometry);
  ApplyResources(ShaderStage::Pixel);
  return true;
}

// Separable programs are linked one by one, so how they fit together is only checked at a draw: two
// stages sampling one texture unit as different targets, a geometry shader fed another primitive
// than it takes (and, on drivers that compare them strictly, stage interfaces that do not match)
// make OpenGL refuse the draw. Validation names the reason; without it the only trace would be an
// error per draw, or nothing on the screen.
bool DeviceContext::PipelineUsable(const Shader* vs, const Shader* gs, const Shader* ps) {
  BindingCache& cache = *_bindingCache;
  const BindingCache::PipelineKey key{vs, gs, ps, _topology};
  if (key == cache.lastPipeline) return cache.lastPipelineUsable;
  cache.lastPipeline = key;
  BindingCache::PipelineVerdict& verdict = cache.pipelines[key];
  if (verdict.checked) return cache.lastPipelineUsable = verdict.usable;
  // Unchecked: new, or other code may have changed the programs since (a reset). A combination
  // found unusable is reported when it becomes so, not at every check.
  const bool reported = !verdict.usable;
  verdict.checked = true;
  verdict.usable = cache.lastPipelineUsable = true;

  std::string problem;
  if (gs) {
    GLint input = 0;
    glGetProgramiv(gs->_glProgram, GL_GEOMETRY_INPUT_TYPE, &input);
    const GLenum fed = GeometryInputOf(_topology);
    if (GLenum(input) != fed)
      problem = std::string("the geometry shader takes ") + PrimitiveName(GLenum(input)) +
                " but the draw gives " + PrimitiveName(fed);
  }
  if (problem.empty()) {
    glValidateProgramPipeline(_pipeline);
    GLint valid = GL_FALSE;
    glGetProgramPipelineiv(_pipeline, GL_VALIDATE_STATUS, &valid);
    if (!valid) {
      std::string log(4096, '\0');
      GLsizei length = 0;
      glGetProgramPipelineInfoLog(_pipeline, GLsizei(log.size()), &length, log.data());
      log.resize(size_t(length));
      while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) log.pop_back();
      problem = "the program pipeline does not validate: " + (log.empty() ? "no reason given" : log);
    }
  }
  if (problem.empty()) return true;

  verdict.usable = cache.lastPipelineUsable = false;
  if (reported) return false;
  _device->CountError();
  LOG_ERROR << "Draws with vertex program " << vs->_glProgram << ", geometry program "
            << (gs ? gs->_glProgram : 0) << ", pixel program " << (ps ? ps->_glProgram : 0)
            << " are skipped: " << problem;
  return false;
}

void DeviceContext::Draw(uint32_t vertexCount, uint32_t startVertex) {
  if (!PrepareDraw()) return;
  const GLenum mode = GlTopology(_topology);
  const uint32_t run = vertexCount > TRIANGLES_PER_RUN / 4 ? RunLength() : 0;
  DrawInRuns(_sceneFences.get(), vertexCount, run, [&](uint32_t first, uint32_t count) {
    glDrawArrays(mode, GLint(startVertex + first), GLsizei(count));
  });
  if (!_passObservers.empty()) {
    PassWrites writes{.shader = _stages[PIXEL].shader, .topology = _topology, .elements = vertexCount};
    ReportWrites(writes);
  }
}

void DeviceContext::DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex) {
  if (!_indexBuffer || !PrepareDraw()) return;
  const GLenum indexType = GlIndexType(_indexFormat);
  const uint32_t indexBytes = indexType == GL_UNSIGNED_SHORT ? 2 : 4;
  const uintptr_t offset = _indexOffset + uintptr_t(startIndex) * indexBytes;
  const GLenum mode = GlTopology(_topology);
  const uint32_t run = indexCount > TRIANGLES_PER_RUN / 4 ? RunLength() : 0;
  DrawInRuns(_sceneFences.get(), indexCount, run, [&](uint32_t first, uint32_t count) {
    const auto* indices = reinterpret_cast<const void*>(offset + uintptr_t(first) * indexBytes);
    glDrawElementsBaseVertex(mode, GLsizei(count), indexType, indices, baseVertex);
  });
  if (!_passObservers.empty()) {
    PassWrites writes{.shader = _stages[PIXEL].shader, .topology = _topology, .elements = indexCount};
    ReportWrites(writes);
  }
}

// Direct3D orders a dispatch's writes before whatever comes next; OpenGL needs a barrier for that.
// The barrier before the dispatch makes draws still in flight finish first: Mesa's llvmpipe can
// otherwise start a compute shader that reads a target while its last tiles are being drawn, and
// the picture then depends on thread timing.
void DeviceContext::Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) {
  Shader* cs = _stages[COMPUTE].shader;
  if (!cs) return;
  glUseProgram(cs->_glProgram);
  ApplyResources(ShaderStage::Compute);
  EndScene();  // the barrier finishes every scene
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  glDispatchCompute(groupsX, groupsY, groupsZ);
  glMemoryBarrier(GL_ALL_BARRIER_BITS);
  glUseProgram(0);
  if (!_passObservers.empty()) {
    PassWrites writes{.shader = cs, .dispatch = true, .elements = groupsX * groupsY * groupsZ};
    ReportWrites(writes);
  }
}

}  // namespace kelv::gpu
