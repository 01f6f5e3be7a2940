// Handing the blend, depth-stencil and rasteriser states over to OpenGL at a draw, field by field:
// only what differs from what OpenGL holds (the binding cache's FixedFunction) is written, as a
// careful hand-written renderer would. Switching between two state objects that differ in one
// field costs one call, not the forty that writing the whole of both would.

#include <algorithm>
#include <limits>

#include "gpu/binding_cache.hpp"
#include "gpu/opengl.hpp"

namespace kelv::gpu {

namespace {

using FixedFunction = BindingCache::FixedFunction;
using BlendFunction = BindingCache::BlendFunction;
using BlendEquation = BindingCache::BlendEquation;
constexpr uint32_t UNKNOWN = BindingCache::UNKNOWN;
constexpr float UNKNOWN_NUMBER = std::numeric_limits<float>::quiet_NaN();

const BlendDesc DEFAULT_BLEND{};
const DepthStencilDesc DEFAULT_DEPTH_STENCIL{};
const RasterizerDesc DEFAULT_RASTERIZER{};

// Writes held := wanted, calling set(value) for a field that differs. NaN never equals itself, so
// an unknown number is always written.
template <typename T, typename Set>
void Write(T& held, T wanted, Set set) {
  if (held == wanted) return;
  held = wanted;
  set(wanted);
}

void Switch(uint32_t& held, bool on, GLenum capability) {
  Write(held, uint32_t(on), [capability](uint32_t value) {
    if (value) glEnable(capability);
    else glDisable(capability);
  });
}

// A per-target field: where every target wants the same, one call sets all of them (setAll);
// otherwise each target that differs is set on its own (setOne).
template <typename T, typename SetAll, typename SetOne>
void WriteTargets(T (&held)[MAX_RENDER_TARGETS], const T (&wanted)[MAX_RENDER_TARGETS], SetAll setAll,
                  SetOne setOne) {
  if (std::equal(std::begin(wanted), std::end(wanted), std::begin(held))) return;
  if (std::all_of(std::begin(wanted), std::end(wanted), [&](const T& value) { return value == wanted[0]; })) {
    setAll(wanted[0]);
    std::fill(std::begin(held), std::end(held), wanted[0]);
    return;
  }
  for (GLuint i = 0; i < MAX_RENDER_TARGETS; ++i) {
    if (held[i] == wanted[i]) continue;
    held[i] = wanted[i];
    setOne(i, wanted[i]);
  }
}

}  // namespace

BindingCache::FixedFunction::FixedFunction() {
  std::fill(std::begin(blendFactor), std::end(blendFactor), UNKNOWN_NUMBER);
  std::fill(std::begin(blend), std::end(blend), UNKNOWN);
  std::fill(std::begin(writeMask), std::end(writeMask), UNKNOWN);
  offsetFactor = offsetUnits = UNKNOWN_NUMBER;
}

void DeviceContext::ApplyBlendState() {
  FixedFunction& held = _bindingCache->bound.fixed;
  const BlendDesc& desc = _blendState ? _blendState->_desc : DEFAULT_BLEND;
  if (!std::equal(_blendFactor, _blendFactor + 4, held.blendFactor)) {
    std::copy(_blendFactor, _blendFactor + 4, held.blendFactor);
    glBlendColor(_blendFactor[0], _blendFactor[1], _blendFactor[2], _blendFactor[3]);
  }
  Switch(held.alphaToCoverage, desc.AlphaToCoverageEnable, GL_SAMPLE_ALPHA_TO_COVERAGE);

  // A target that does not blend keeps whatever function and equation it held.
  uint32_t blend[MAX_RENDER_TARGETS], writeMask[MAX_RENDER_TARGETS];
  BlendFunction function[MAX_RENDER_TARGETS];
  BlendEquation equation[MAX_RENDER_TARGETS];
  for (uint32_t i = 0; i < MAX_RENDER_TARGETS; ++i) {
    const RenderTargetBlendDesc& target = desc.RenderTarget[desc.IndependentBlendEnable ? i : 0];
    blend[i] = target.BlendEnable ? 1 : 0;
    writeMask[i] = target.RenderTargetWriteMask & 0xF;
    function[i] = target.BlendEnable ? BlendFunction{GlBlend(target.SrcBlend), GlBlend(target.DestBlend),
                                                     GlBlend(target.SrcBlendAlpha), GlBlend(target.DestBlendAlpha)}
                                     : held.blendFunction[i];
    equation[i] = target.BlendEnable ? BlendEquation{GlBlendOp(target.BlendOp), GlBlendOp(target.BlendOpAlpha)}
                                     : held.blendEquation[i];
  }
  WriteTargets(
      held.blend, blend, [](uint32_t on) { on ? glEnable(GL_BLEND) : glDisable(GL_BLEND); },
      [](GLuint i, uint32_t on) { on ? glEnablei(GL_BLEND, i) : glDisablei(GL_BLEND, i); });
  WriteTargets(
      held.blendFunction, function,
      [](const BlendFunction& f) { glBlendFuncSeparate(f.source, f.destination, f.sourceAlpha, f.destinationAlpha); },
      [](GLuint i, const BlendFunction& f) {
        glBlendFuncSeparatei(i, f.source, f.destination, f.sourceAlpha, f.destinationAlpha);
      });
  WriteTargets(
      held.blendEquation, equation, [](const BlendEquation& e) { glBlendEquationSeparate(e.colour, e.alpha); },
      [](GLuint i, const BlendEquation& e) { glBlendEquationSeparatei(i, e.colour, e.alpha); });
  WriteTargets(
      held.writeMask, writeMask, [](uint32_t m) { glColorMask(m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1); },
      [](GLuint i, uint32_t m) { glColorMaski(i, m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1); });
}

// Without the depth test OpenGL neither tests nor writes depth, so the function and write mask are
// left as they are.
void DeviceContext::ApplyDepthStencilState() {
  FixedFunction& held = _bindingCache->bound.fixed;
  const DepthStencilDesc& desc = _depthStencilState ? _depthStencilState->_desc : DEFAULT_DEPTH_STENCIL;
  Switch(held.depthTest, desc.DepthEnable, GL_DEPTH_TEST);
  if (desc.DepthEnable) {
    Write(held.depthFunction, uint32_t(GlComparison(desc.DepthFunc)), [](uint32_t f) { glDepthFunc(f); });
    Write(held.depthWrite, uint32_t(GlDepthWriteMask(desc.DepthWriteMask)), [](uint32_t m) { glDepthMask(GLboolean(m)); });
  }
  Switch(held.stencilTest, false, GL_STENCIL_TEST);
}

void DeviceContext::ApplyRasterizerState() {
  FixedFunction& held = _bindingCache->bound.fixed;
  const RasterizerDesc& desc = _rasterizerState ? _rasterizerState->_desc : DEFAULT_RASTERIZER;
  Write(held.polygonMode, uint32_t(GlFillMode(desc.FillMode)),
        [](uint32_t mode) { glPolygonMode(GL_FRONT_AND_BACK, mode); });
  const bool cull = desc.CullMode != D3D11_CULL_NONE;
  Switch(held.cull, cull, GL_CULL_FACE);
  if (cull) Write(held.culledFace, uint32_t(GlCulledFace(desc.CullMode)), [](uint32_t face) { glCullFace(face); });
  // The upper-left origin keeps OpenGL's winding as seen on screen, so the names carry over.
  Write(held.frontFace, uint32_t(desc.FrontCounterClockwise ? GL_CCW : GL_CW), [](uint32_t face) { glFrontFace(face); });
  Switch(held.depthClamp, !desc.DepthClipEnable, GL_DEPTH_CLAMP);
  Switch(held.scissorTest, desc.ScissorEnable, GL_SCISSOR_TEST);
  if (desc.ScissorEnable) ApplyScissorRects();
  const bool offset = desc.DepthBias != 0 || desc.SlopeScaledDepthBias != 0.0f;
  Switch(held.polygonOffset, offset, GL_POLYGON_OFFSET_FILL);
  if (offset && (held.offsetFactor != desc.SlopeScaledDepthBias || held.offsetUnits != float(desc.DepthBias))) {
    held.offsetFactor = desc.SlopeScaledDepthBias;
    held.offsetUnits = float(desc.DepthBias);
    glPolygonOffset(held.offsetFactor, held.offsetUnits);
  }
}

void DeviceContext::OpenScissor() { Switch(_bindingCache->bound.fixed.scissorTest, false, GL_SCISSOR_TEST); }

}  // namespace kelv::gpu
