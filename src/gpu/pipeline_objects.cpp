// What the pipeline is built of: shaders (separable OpenGL programs made from shader containers),
// input layouts (vertex arrays matched to a vertex shader's inputs) and the state objects.

#include "gpu/device.hpp"

#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "gpu/context.hpp"  // MAX_VERTEX_BUFFERS
#include "gpu/opengl.hpp"

namespace kelv::gpu {

// Deleting an OpenGL name needs the context current, here and in the next two destructors. OpenGL
// puts off deleting a program that is still in use until it no longer is.
Shader::~Shader() {
  TellOwner();
  glDeleteProgram(_glProgram);
}
InputLayout::~InputLayout() {
  TellOwner();
  glDeleteVertexArrays(1, &_glVertexArray);
}
SamplerState::~SamplerState() {
  TellOwner();
  glDeleteSamplers(1, &_glSampler);
}
// This state and the two after it hold a description and no OpenGL object, so there is nothing to
// delete.
BlendState::~BlendState() {
  TellOwner();
}
RasterizerState::~RasterizerState() {
  TellOwner();
}
DepthStencilState::~DepthStencilState() {
  TellOwner();
}

namespace {

// The case of the name is ignored, so "TexCoord" matches "TEXCOORD". A null name matches nothing
// and never reaches strcasecmp. The semantic index is compared by the caller.
bool SameSemantic(const char* a, const std::string& b) {
  return a != nullptr && strcasecmp(a, b.c_str()) == 0;
}

}  // namespace

// ----------------------------------------------------------------------------------------------
template <class T>
HResult Device::CreateShader(ShaderStage stage, const void* bytecode, size_t size, T** out) {
  *out = nullptr;
  auto shader = std::make_unique<T>();
  ShaderContainer container;
  // A container of another stage is refused before any OpenGL call, so pixel bytecode given to
  // CreateVertexShader yields E_INVALIDARG.
  if (!bytecode || !ReadShaderContainer(bytecode, size, container) || container.stage != stage)
    return E_INVALIDARG;
  const char* source = container.glsl.c_str();
  // Compiles and links the source in one call into a separable program. Compile errors therefore
  // end up in the program's info log, which is the one read below.
  GLuint program = glCreateShaderProgramv(GlShaderType(stage), 1, &source);
  // Starts false so that a program of 0, where creation itself failed, takes the same path as a
  // failed link.
  GLint linked = GL_FALSE;
  if (program) glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    std::string log(4096, '\0');
    GLsizei length = 0;
    if (program) glGetProgramInfoLog(program, GLsizei(log.size()), &length, log.data());
    // The reported length leaves out the terminating null; with no program it is still 0 and the
    // message is empty.
    log.resize(size_t(length));
    LOG_WARN << "Shader compilation failed: " << log;
    // The shader object has not been given the program yet, so its destructor would not delete
    // this one. OpenGL ignores a 0 here.
    glDeleteProgram(program);
    // Empties the error queue, so that a later check such as the one in CreateInputLayout does not
    // take these errors for its own.
    GlFailed();
    return E_INVALIDARG;
  }
  shader->_stage = stage;
  shader->_glProgram = program;
  // OpenGL answers this query only for a program with a geometry stage; for others it would raise
  // an error.
  if (stage == ShaderStage::Geometry)
    glGetProgramiv(program, GL_GEOMETRY_VERTICES_OUT, &shader->_verticesOut);
  shader->_inputs = std::move(container.inputs);
  shader->_bindings = std::move(container.bindings);
  *out = Keep(std::move(shader));
  return S_OK;
}

// Class linkage is not supported: a non-null one is refused here and in the three methods below,
// with the out pointer cleared first because CreateShader, which otherwise clears it, is not
// reached.
HResult Device::CreateVertexShader(const void* bytecode, size_t size, void* classLinkage,
                                   VertexShader** out) {
  if (classLinkage) return *out = nullptr, E_INVALIDARG;
  return CreateShader(ShaderStage::Vertex, bytecode, size, out);
}

HResult Device::CreatePixelShader(const void* bytecode, size_t size, void* classLinkage,
                                  PixelShader** out) {
  if (classLinkage) return *out = nullptr, E_INVALIDARG;
  return CreateShader(ShaderStage::Pixel, bytecode, size, out);
}

HResult Device::CreateGeometryShader(const void* bytecode, size_t size, void* classLinkage,
                                     GeometryShader** out) {
  if (classLinkage) return *out = nullptr, E_INVALIDARG;
  return CreateShader(ShaderStage::Geometry, bytecode, size, out);
}

HResult Device::CreateComputeShader(const void* bytecode, size_t size, void* classLinkage,
                                    ComputeShader** out) {
  if (classLinkage) return *out = nullptr, E_INVALIDARG;
  return CreateShader(ShaderStage::Compute, bytecode, size, out);
}

HResult Device::CreateInputLayout(const InputElementDesc* elements, uint32_t count,
                                  const void* bytecode, size_t size, InputLayout** out) {
  *out = nullptr;
  ShaderContainer container;
  if (!bytecode || !ReadShaderContainer(bytecode, size, container) ||
      container.stage != ShaderStage::Vertex)
    return E_INVALIDARG;

  // Byte offsets first: an appended element starts where the previous one of its slot ended.
  std::vector<uint32_t> offsets(count);
  // Where the last element of each slot ended, kept apart so that slots can be interleaved in the
  // list. After a 12-byte element at offset 0 of slot 0, an appended one in slot 0 starts at 12,
  // while the first appended one in slot 1 starts at 0.
  uint32_t slotEnd[MAX_VERTEX_BUFFERS] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const InputElementDesc& element = elements[i];
    GlVertexFormat format;
    // The slot is checked before it indexes slotEnd. Elements the shader does not read are checked
    // too, which is why the second loop can ignore the result of VertexFormatOf.
    if (element.InputSlot >= MAX_VERTEX_BUFFERS || !VertexFormatOf(element.Format, format))
      return E_INVALIDARG;
    offsets[i] = element.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT
                     ? slotEnd[element.InputSlot]
                     : element.AlignedByteOffset;
    // An explicit offset moves the end as well: 8 bytes placed at 16 make the next appended
    // element start at 24.
    slotEnd[element.InputSlot] = offsets[i] + FormatByteSize(element.Format);
  }

  // Every input the shader reads must be fed; elements it does not read are left unused.
  auto layout = std::make_unique<InputLayout>();
  glCreateVertexArrays(1, &layout->_glVertexArray);
  const GLuint vao = layout->_glVertexArray;
  for (const ShaderInput& input : container.inputs) {
    const InputElementDesc* found = nullptr;
    uint32_t index = 0;
    // The first match wins when two elements share a semantic name and index.
    for (uint32_t i = 0; i < count && !found; ++i) {
      if (SameSemantic(elements[i].SemanticName, input.semantic) &&
          elements[i].SemanticIndex == input.semanticIndex) {
        found = &elements[i];
        index = i;
      }
    }
    // The vertex array already belongs to the layout, so returning early deletes it through the
    // destructor.
    if (!found) return E_INVALIDARG;
    GlVertexFormat format;
    VertexFormatOf(found->Format, format);
    glEnableVertexArrayAttrib(vao, input.location);
    if (format.integer)
      glVertexArrayAttribIFormat(vao, input.location, format.components, format.type, offsets[index]);
    else
      glVertexArrayAttribFormat(vao, input.location, format.components, format.type,
                                format.normalized, offsets[index]);
    // The binding index is the input slot itself, so a vertex buffer for slot 2 has to be bound at
    // binding 2.
    glVertexArrayAttribBinding(vao, input.location, found->InputSlot);
    // The divisor belongs to the binding, so it applies to all attributes fed from that slot. A
    // step rate of 0 becomes 1, since a divisor of 0 would make OpenGL advance per vertex.
    if (found->InputSlotClass == D3D11_INPUT_PER_INSTANCE_DATA)
      glVertexArrayBindingDivisor(vao, found->InputSlot, std::max(1u, found->InstanceDataStepRate));
  }
  // One check covers all the vertex array calls above.
  if (GlFailed()) return E_INVALIDARG;
  *out = Keep(std::move(layout));
  return S_OK;
}

// ----------------------------------------------------------------------------------------------
HResult Device::CreateBlendState(const BlendDesc* desc, BlendState** out) {
  // Only the description is stored, as for the rasterizer and depth-stencil states below; no
  // OpenGL call is made, so there is no error to check.
  auto state = std::make_unique<BlendState>();
  state->_desc = *desc;
  *out = Keep(std::move(state));
  return S_OK;
}

HResult Device::CreateRasterizerState(const RasterizerDesc* desc, RasterizerState** out) {
  auto state = std::make_unique<RasterizerState>();
  state->_desc = *desc;
  *out = Keep(std::move(state));
  return S_OK;
}

HResult Device::CreateDepthStencilState(const DepthStencilDesc* desc, DepthStencilState** out) {
  auto state = std::make_unique<DepthStencilState>();
  state->_desc = *desc;
  *out = Keep(std::move(state));
  return S_OK;
}

HResult Device::CreateSamplerState(const SamplerDesc* desc, SamplerState** out) {
  auto state = std::make_unique<SamplerState>();
  state->_desc = *desc;
  glCreateSamplers(1, &state->_glSampler);
  ApplySamplerDesc(state->_glSampler, *desc);
  // Unlike the other states, a sampler is a real OpenGL object and its creation can fail. The
  // destructor of the dropped state then deletes it.
  if (GlFailed()) return *out = nullptr, E_INVALIDARG;
  *out = Keep(std::move(state));
  return S_OK;
}

}  // namespace kelv::gpu
