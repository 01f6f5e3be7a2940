#pragma once
// The immediate context's one record of what OpenGL holds, as the context last handed it over: the
// bindings, the draw framebuffer's attachments, what each vertex array holds and which program
// combinations OpenGL can run. Handing over the same again is skipped. Code that calls OpenGL
// itself may change any of it, so Reset forgets all of it at once (InvalidateGlState). The Apply*
// functions of the context that consult it are in binding_cache.cpp. Internal to the GPU layer.

#include <compare>
#include <cstdint>
#include <map>

#include "gpu/context.hpp"

namespace kelv::gpu {

struct BindingCache {
  // Marks what the context cannot vouch for (at first, and after OpenGL was used elsewhere).
  static constexpr uint32_t UNKNOWN = 0xFFFFFFFF;
  // Binding points are those the shader compiler assigns, BINDINGS_PER_STAGE a stage.
  static constexpr uint32_t GL_BINDINGS = 4 * BINDINGS_PER_STAGE;

  struct ImageBinding {
    uint32_t texture = UNKNOWN;
    int32_t level = 0;
    uint32_t format = 0;
    auto operator<=>(const ImageBinding&) const = default;
  };

  // OpenGL's fixed-function state, field by field as the context last wrote it, so that a draw
  // writes only the fields its state objects want otherwise: passes with different state objects
  // mostly differ in a field or two. Enumerations and switches are GLenum or GLboolean values;
  // UNKNOWN (NaN for numbers) matches nothing, so such a field is written at the next draw.
  struct BlendFunction {
    uint32_t source = UNKNOWN, destination = UNKNOWN, sourceAlpha = UNKNOWN, destinationAlpha = UNKNOWN;
    bool operator==(const BlendFunction&) const = default;
  };
  struct BlendEquation {
    uint32_t colour = UNKNOWN, alpha = UNKNOWN;
    bool operator==(const BlendEquation&) const = default;
  };
  struct FixedFunction {
    FixedFunction();
    // Output merger: blending and write masks per colour target.
    float blendFactor[4];
    uint32_t alphaToCoverage = UNKNOWN;
    uint32_t blend[MAX_RENDER_TARGETS];
    BlendFunction blendFunction[MAX_RENDER_TARGETS];
    BlendEquation blendEquation[MAX_RENDER_TARGETS];
    uint32_t writeMask[MAX_RENDER_TARGETS];  // red, green, blue, alpha in bits 0 to 3
    // Depth and stencil.
    uint32_t depthTest = UNKNOWN, depthFunction = UNKNOWN, depthWrite = UNKNOWN, stencilTest = UNKNOWN;
    // Rasteriser.
    uint32_t polygonMode = UNKNOWN, cull = UNKNOWN, culledFace = UNKNOWN, frontFace = UNKNOWN;
    uint32_t depthClamp = UNKNOWN, polygonOffset = UNKNOWN, scissorTest = UNKNOWN;
    float offsetFactor, offsetUnits;
  };

  // A texture and level attached to the draw framebuffer.
  struct Attachment {
    uint32_t texture = UNKNOWN;
    int32_t level = 0;
    bool operator==(const Attachment&) const = default;
  };

  // What the context's OpenGL state holds.
  struct Bound {
    Bound();
    // The program pipeline and the draw framebuffer bound, no program in use, and the draw
    // framebuffer's attachments checked against the bound targets.
    bool pipelineBound = false;
    // The colour targets' textures and levels, then depth's; a texture of 0 is no attachment.
    Attachment attached[MAX_RENDER_TARGETS + 1];
    uint32_t programs[3];        // vertex, geometry and fragment stages of the pipeline
    uint32_t vertexArray = UNKNOWN;
    FixedFunction fixed;
    bool viewportsKnown = false;
    Viewport viewports[MAX_VIEWPORTS] = {};
    uint32_t viewportCount = 0;
    bool scissorRectsKnown = false;
    ScissorRect scissorRects[MAX_VIEWPORTS] = {};
    uint32_t scissorCount = 0;
    uint32_t uniformBuffers[GL_BINDINGS];
    uint32_t textures[GL_BINDINGS];
    uint32_t samplers[GL_BINDINGS];
    ImageBinding images[GL_BINDINGS] = {};
  };

  // The buffers a vertex array holds as its own state.
  struct VertexBufferBindings {
    uint32_t buffers[MAX_VERTEX_BUFFERS] = {};
    uint32_t offsets[MAX_VERTEX_BUFFERS] = {};
    uint32_t strides[MAX_VERTEX_BUFFERS] = {};
    uint32_t elements = 0;
    auto operator<=>(const VertexBufferBindings&) const = default;
  };

  // A combination of programs and topology a draw asks for, and whether OpenGL can run it.
  struct PipelineKey {
    const Shader* vs;
    const Shader* gs;
    const Shader* ps;
    PrimitiveTopology topology;
    auto operator<=>(const PipelineKey&) const = default;
  };
  struct PipelineVerdict {
    bool usable = true;
    bool checked = false;  // false after Reset: checked again at its next draw
  };

  // Forgets everything above: the next draw hands all it reads over again. The vertex arrays and
  // the programs are the layer's own, yet OpenGL lets other code change them too (binding an
  // element buffer changes the bound vertex array). A combination's last verdict stays, so one
  // that still cannot run is not reported again.
  void Reset();

  Bound bound;
  // What each vertex array holds. An entry also goes when its vertex array or a buffer it holds is
  // destroyed (forget.cpp), as OpenGL may give either name out again.
  std::map<uint32_t, VertexBufferBindings> vertexArrays;
  // Each combination drawn with, and the last one with its verdict (most draws repeat it).
  std::map<PipelineKey, PipelineVerdict> pipelines;
  PipelineKey lastPipeline{};  // no draw has a null vertex shader, so this matches none
  bool lastPipelineUsable = false;
};

}  // namespace kelv::gpu
