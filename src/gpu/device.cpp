#include "gpu/device.hpp"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "core/log.hpp"
#include "gpu/gl_context.hpp"
#include "gpu/context.hpp"
#include "gpu/opengl.hpp"

namespace kelv::gpu {

Buffer::~Buffer() { glDeleteBuffers(1, &_glBuffer); }
Texture2D::~Texture2D() { glDeleteTextures(1, &_glTexture); }
Shader::~Shader() { glDeleteProgram(_glProgram); }
InputLayout::~InputLayout() { glDeleteVertexArrays(1, &_glVertexArray); }
SamplerState::~SamplerState() { glDeleteSamplers(1, &_glSampler); }

bool GlFailed() {
  bool failed = false;
  while (glGetError() != GL_NO_ERROR) failed = true;
  return failed;
}

int GlVersion() {
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  return major * 10 + minor;
}

bool HasGlExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const auto* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (extension && std::strcmp(extension, name) == 0) return true;
  }
  return false;
}

GLenum GlComparison(ComparisonFunc func) {
  switch (func) {
    case D3D11_COMPARISON_NEVER: return GL_NEVER;
    case D3D11_COMPARISON_LESS: return GL_LESS;
    case D3D11_COMPARISON_EQUAL: return GL_EQUAL;
    case D3D11_COMPARISON_LESS_EQUAL: return GL_LEQUAL;
    case D3D11_COMPARISON_GREATER: return GL_GREATER;
    case D3D11_COMPARISON_NOT_EQUAL: return GL_NOTEQUAL;
    case D3D11_COMPARISON_GREATER_EQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

namespace {

GLenum GlAddress(TextureAddressMode mode) {
  switch (mode) {
    case D3D11_TEXTURE_ADDRESS_WRAP: return GL_REPEAT;
    case D3D11_TEXTURE_ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3D11_TEXTURE_ADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3D11_TEXTURE_ADDRESS_MIRROR_ONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_CLAMP_TO_EDGE;
  }
}

// Counts and logs the driver's errors. Shader compilation failures arrive here too; they are
// refused and logged with their info log by the shader creation, so they are not counted twice.
void GLAPIENTRY OnGlMessage(GLenum source, GLenum type, GLuint, GLenum, GLsizei,
                            const GLchar* message, const void* user) {
  if (type != GL_DEBUG_TYPE_ERROR || source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
  static_cast<Device*>(const_cast<void*>(user))->CountError();
  LOG_WARN << "OpenGL: " << message;
}

bool SameSemantic(const char* a, const std::string& b) {
  return a != nullptr && strcasecmp(a, b.c_str()) == 0;
}

uint32_t FullMipCount(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  for (uint32_t size = std::max(width, height); size > 1; size /= 2) ++levels;
  return levels;
}

}  // namespace

void ApplySamplerDesc(GLuint sampler, const SamplerDesc& desc) {
  // Direct3D packs the filter as bits: mip linear 0x1, magnify linear 0x4, minify linear 0x10,
  // anisotropic 0x40, comparison 0x80.
  const uint32_t filter = desc.Filter;
  const bool mipLinear = filter & 0x1, magLinear = filter & 0x4, minLinear = filter & 0x10;
  const GLenum minFilter = minLinear ? (mipLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                     : (mipLinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(GlAddress(desc.AddressU)));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(GlAddress(desc.AddressV)));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(GlAddress(desc.AddressW)));
  glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, desc.MipLODBias);
  glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, desc.MinLOD);
  glSamplerParameterf(sampler, GL_TEXTURE_MAX_LOD, desc.MaxLOD);
  glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, desc.BorderColor);
  if ((filter & 0x40) && (HasGlExtension("GL_ARB_texture_filter_anisotropic") ||
                          HasGlExtension("GL_EXT_texture_filter_anisotropic"))) {
    const float anisotropy = float(std::clamp<uint32_t>(desc.MaxAnisotropy, 1, 16));
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY, anisotropy);
  }
  if (filter & 0x80) {
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, GLint(GlComparison(desc.ComparisonFunc)));
  }
}

// ----------------------------------------------------------------------------------------------
HResult CreateDevice(Device** device, FeatureLevel* level, DeviceContext** context) {
  *device = nullptr;
  if (context) *context = nullptr;
  std::unique_ptr<Device> made(new Device());
  std::string problem;
  made->_gl = CreateGlContext(problem);
  if (!made->_gl) {
    LOG_WARN << problem;
    return E_FAIL;
  }
  if (GlVersion() < 45) {
    LOG_WARN << "OpenGL 4.5 is required, the driver offers " << GlVersion() / 10 << "." << GlVersion() % 10;
    return E_FAIL;  // the destructor closes what was opened
  }
  glEnable(GL_DEBUG_OUTPUT);
  glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
  glDebugMessageCallback(OnGlMessage, made.get());

  // Direct3D's conventions: the clip-space top row lands in row 0 of the target, which is also the
  // top row of a texture, and depth runs 0..1. Flat shading takes the first vertex.
  glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  glPointSize(1.0f);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  made->_adapterDescription = renderer ? renderer : "OpenGL";
  made->_context = std::make_unique<DeviceContext>(made.get());
  GlFailed();

  if (level) *level = made->GetFeatureLevel();
  if (context) *context = made->_context.get();
  *device = made.release();
  return S_OK;
}

Device::~Device() {
  if (!_gl) return;
  std::string problem;
  MakeGlCurrent(_gl, nullptr, problem);
  _context.reset();
  _objects.clear();
  DestroyGlContext(_gl);
}

Device::MemoryUse Device::ObjectMemory() const {
  MemoryUse use;
  for (const auto& object : _objects) {
    if (const auto* buffer = dynamic_cast<const Buffer*>(object.get())) {
      use.bufferBytes += buffer->_desc.ByteWidth;
    } else if (const auto* texture = dynamic_cast<const Texture2D*>(object.get())) {
      const GlTextureFormat* format = TextureFormatOf(texture->_desc.Format);
      for (uint32_t level = 0; format && level < texture->_mipCount; ++level) {
        use.textureBytes += uint64_t(std::max(1u, texture->_desc.Width >> level)) *
                            std::max(1u, texture->_desc.Height >> level) * format->bytesPerPixel;
      }
    }
  }
  return use;
}

void Device::Release(DeviceChild* object) {
  if (!object) return;
  for (auto it = _objects.begin(); it != _objects.end(); ++it) {
    if (it->get() == object) {
      _objects.erase(it);
      return;
    }
  }
}

bool Device::IsSoftwareAdapter() const {
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "SwiftShader"}) {
    if (_adapterDescription.find(name) != std::string::npos) return true;
  }
  return false;
}

template <class T>
T* Device::Keep(std::unique_ptr<T> object) {
  T* raw = object.get();
  _objects.push_back(std::move(object));
  return raw;
}

// ----------------------------------------------------------------------------------------------
HResult Device::CreateBuffer(const BufferDesc* desc, const SubresourceData* initialData,
                             Buffer** out) {
  *out = nullptr;
  const bool dynamic = desc->Usage == D3D11_USAGE_DYNAMIC;
  if (desc->ByteWidth == 0) return E_INVALIDARG;
  if (dynamic != bool(desc->CPUAccessFlags & D3D11_CPU_ACCESS_WRITE)) return E_INVALIDARG;
  if (desc->Usage == D3D11_USAGE_IMMUTABLE && !(initialData && initialData->pSysMem))
    return E_INVALIDARG;
  if ((desc->BindFlags & D3D11_BIND_CONSTANT_BUFFER) && desc->ByteWidth % 16 != 0)
    return E_INVALIDARG;

  GlFailed();
  auto buffer = std::make_unique<Buffer>();
  buffer->_desc = *desc;
  glCreateBuffers(1, &buffer->_glBuffer);
  const GLbitfield flags = GL_DYNAMIC_STORAGE_BIT | (dynamic ? GL_MAP_WRITE_BIT : 0);
  glNamedBufferStorage(buffer->_glBuffer, desc->ByteWidth,
                       initialData ? initialData->pSysMem : nullptr, flags);
  if (GlFailed()) return E_OUTOFMEMORY;
  *out = Keep(std::move(buffer));
  return S_OK;
}

HResult Device::CreateTexture2D(const Texture2DDesc* desc, const SubresourceData* initialData,
                                Texture2D** out) {
  *out = nullptr;
  const GlTextureFormat* format = TextureFormatOf(desc->Format);
  if (!format || desc->Width == 0 || desc->Height == 0 || desc->ArraySize != 1 ||
      desc->SampleDesc.Count != 1)
    return E_INVALIDARG;
  const uint32_t fullChain = FullMipCount(desc->Width, desc->Height);
  const uint32_t levels = desc->MipLevels == 0 ? fullChain : desc->MipLevels;
  if (levels > fullChain) return E_INVALIDARG;
  const bool dynamic = desc->Usage == D3D11_USAGE_DYNAMIC;
  if (dynamic && (levels != 1 || !(desc->CPUAccessFlags & D3D11_CPU_ACCESS_WRITE)))
    return E_INVALIDARG;
  if (format->depth != bool(desc->BindFlags & D3D11_BIND_DEPTH_STENCIL)) return E_INVALIDARG;
  if ((desc->MiscFlags & D3D11_RESOURCE_MISC_GENERATE_MIPS) &&
      !(desc->BindFlags & D3D11_BIND_RENDER_TARGET && desc->BindFlags & D3D11_BIND_SHADER_RESOURCE))
    return E_INVALIDARG;

  GlFailed();
  auto texture = std::make_unique<Texture2D>();
  texture->_desc = *desc;
  texture->_mipCount = levels;
  glCreateTextures(GL_TEXTURE_2D, 1, &texture->_glTexture);
  glTextureStorage2D(texture->_glTexture, GLsizei(levels), format->internalFormat,
                     GLsizei(desc->Width), GLsizei(desc->Height));
  if (initialData) {
    for (uint32_t level = 0; level < levels; ++level) {
      const SubresourceData& data = initialData[level];
      if (!data.pSysMem) continue;
      glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(data.SysMemPitch / format->bytesPerPixel));
      glTextureSubImage2D(texture->_glTexture, GLint(level), 0, 0,
                          GLsizei(std::max(1u, desc->Width >> level)),
                          GLsizei(std::max(1u, desc->Height >> level)), format->pixelFormat,
                          format->pixelType, data.pSysMem);
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  if (GlFailed()) return E_OUTOFMEMORY;
  *out = Keep(std::move(texture));
  return S_OK;
}

// ----------------------------------------------------------------------------------------------
// Views name a whole texture (or one level of it for writing); a view's format must be the
// texture's, or one of the depth family for a depth texture.
namespace {

bool ViewFormatFits(Format view, const Texture2D* texture) {
  if (view == DXGI_FORMAT_UNKNOWN || view == texture->_desc.Format) return true;
  const GlTextureFormat* a = TextureFormatOf(view);
  return a && a->depth && TextureFormatOf(texture->_desc.Format)->depth;
}

template <class View, class Desc>
HResult MakeView(Texture2D* texture, const Desc* desc, uint32_t bindFlag, uint32_t mipSlice,
                 View** out, std::unique_ptr<View>& made) {
  *out = nullptr;
  if (!texture || !(texture->_desc.BindFlags & bindFlag)) return E_INVALIDARG;
  if (desc && !ViewFormatFits(desc->Format, texture)) return E_INVALIDARG;
  if (mipSlice >= texture->_mipCount) return E_INVALIDARG;
  made = std::make_unique<View>();
  if (desc) made->_desc = *desc;
  if (made->_desc.Format == DXGI_FORMAT_UNKNOWN) made->_desc.Format = texture->_desc.Format;
  made->_texture = texture;
  return S_OK;
}

}  // namespace

HResult Device::CreateShaderResourceView(Texture2D* texture, const ShaderResourceViewDesc* desc,
                                         ShaderResourceView** out) {
  std::unique_ptr<ShaderResourceView> view;
  HResult result = MakeView(texture, desc, D3D11_BIND_SHADER_RESOURCE, 0, out, view);
  if (Failed(result)) return result;
  // Only views of every level exist here: the program reads whole textures.
  if (view->_desc.Texture2D.MostDetailedMip != 0) return E_INVALIDARG;
  *out = Keep(std::move(view));
  return S_OK;
}

HResult Device::CreateRenderTargetView(Texture2D* texture, const RenderTargetViewDesc* desc,
                                       RenderTargetView** out) {
  std::unique_ptr<RenderTargetView> view;
  HResult result = MakeView(texture, desc, D3D11_BIND_RENDER_TARGET,
                            desc ? desc->Texture2D.MipSlice : 0, out, view);
  if (Failed(result)) return result;
  if (desc && desc->ViewDimension != D3D11_RTV_DIMENSION_TEXTURE2D) return E_INVALIDARG;
  *out = Keep(std::move(view));
  return S_OK;
}

HResult Device::CreateUnorderedAccessView(Texture2D* texture, const UnorderedAccessViewDesc* desc,
                                          UnorderedAccessView** out) {
  std::unique_ptr<UnorderedAccessView> view;
  HResult result = MakeView(texture, desc, D3D11_BIND_UNORDERED_ACCESS,
                            desc ? desc->Texture2D.MipSlice : 0, out, view);
  if (Failed(result)) return result;
  *out = Keep(std::move(view));
  return S_OK;
}

HResult Device::CreateDepthStencilView(Texture2D* texture, const DepthStencilViewDesc* desc,
                                       DepthStencilView** out) {
  std::unique_ptr<DepthStencilView> view;
  HResult result = MakeView(texture, desc, D3D11_BIND_DEPTH_STENCIL,
                            desc ? desc->Texture2D.MipSlice : 0, out, view);
  if (Failed(result)) return result;
  *out = Keep(std::move(view));
  return S_OK;
}

// ----------------------------------------------------------------------------------------------
template <class T>
HResult Device::CreateShader(ShaderStage stage, const void* bytecode, size_t size, T** out) {
  *out = nullptr;
  ShaderContainer container;
  if (!bytecode || !ReadShaderContainer(bytecode, size, container) || container.stage != stage)
    return E_INVALIDARG;
  static constexpr GLenum GL_STAGES[] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER,
                                         GL_COMPUTE_SHADER};
  const char* source = container.glsl.c_str();
  GLuint program = glCreateShaderProgramv(GL_STAGES[uint32_t(stage)], 1, &source);
  GLint linked = GL_FALSE;
  if (program) glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    std::string log(4096, '\0');
    GLsizei length = 0;
    if (program) glGetProgramInfoLog(program, GLsizei(log.size()), &length, log.data());
    log.resize(size_t(length));
    LOG_WARN << "Shader compilation failed: " << log;
    glDeleteProgram(program);
    GlFailed();
    return E_INVALIDARG;
  }
  auto shader = std::make_unique<T>();
  shader->_stage = stage;
  shader->_glProgram = program;
  shader->_inputs = std::move(container.inputs);
  shader->_bindings = std::move(container.bindings);
  *out = Keep(std::move(shader));
  return S_OK;
}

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
  uint32_t slotEnd[MAX_VERTEX_BUFFERS] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const InputElementDesc& element = elements[i];
    GlVertexFormat format;
    if (element.InputSlot >= MAX_VERTEX_BUFFERS || !VertexFormatOf(element.Format, format))
      return E_INVALIDARG;
    offsets[i] = element.AlignedByteOffset == D3D11_APPEND_ALIGNED_ELEMENT
                     ? slotEnd[element.InputSlot]
                     : element.AlignedByteOffset;
    slotEnd[element.InputSlot] = offsets[i] + FormatByteSize(element.Format);
  }

  // Every input the shader reads must be fed; elements it does not read are left unused.
  auto layout = std::make_unique<InputLayout>();
  glCreateVertexArrays(1, &layout->_glVertexArray);
  const GLuint vao = layout->_glVertexArray;
  for (const ShaderInput& input : container.inputs) {
    const InputElementDesc* found = nullptr;
    uint32_t index = 0;
    for (uint32_t i = 0; i < count && !found; ++i) {
      if (SameSemantic(elements[i].SemanticName, input.semantic) &&
          elements[i].SemanticIndex == input.semanticIndex) {
        found = &elements[i];
        index = i;
      }
    }
    if (!found) return E_INVALIDARG;
    GlVertexFormat format;
    VertexFormatOf(found->Format, format);
    glEnableVertexArrayAttrib(vao, input.location);
    if (format.integer)
      glVertexArrayAttribIFormat(vao, input.location, format.components, format.type, offsets[index]);
    else
      glVertexArrayAttribFormat(vao, input.location, format.components, format.type,
                                format.normalized, offsets[index]);
    glVertexArrayAttribBinding(vao, input.location, found->InputSlot);
    if (found->InputSlotClass == D3D11_INPUT_PER_INSTANCE_DATA)
      glVertexArrayBindingDivisor(vao, found->InputSlot, std::max(1u, found->InstanceDataStepRate));
  }
  if (GlFailed()) return E_INVALIDARG;
  *out = Keep(std::move(layout));
  return S_OK;
}

// ----------------------------------------------------------------------------------------------
HResult Device::CreateBlendState(const BlendDesc* desc, BlendState** out) {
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
  if (GlFailed()) return *out = nullptr, E_INVALIDARG;
  *out = Keep(std::move(state));
  return S_OK;
}

}  // namespace kelv::gpu
