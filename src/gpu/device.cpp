// The device: its OpenGL context and conventions, the objects it keeps, and the resources it makes
// (buffers, textures and the views of textures). Shaders, input layouts and state objects are made
// in pipeline_objects.cpp.

#include "gpu/device.hpp"

#include <algorithm>
#include <string>

#include "core/log.hpp"
#include "gpu/adapters.hpp"
#include "gpu/context.hpp"
#include "gpu/gl_context.hpp"
#include "gpu/opengl.hpp"
#include "platform/system/process_memory.hpp"

namespace kelv::gpu {

// Called from the derived destructors and not from ~DeviceChild, where the object would already
// have lost its derived type and fields. Device::Keep sets _owner last, so an object dropped
// halfway through a failed Create call tells no one; it was never handed out, so no slot can hold
// it.
void DeviceChild::TellOwner() {
  if (_owner) _owner->Forget(this);
}

// The driver may still hold the storage of a buffer in its own pages (a vertex array that names
// it), so the pages are emptied but stay reserved, reading as zeros, until the context has gone.
Buffer::~Buffer() {
  TellOwner();
  glDeleteBuffers(1, &_glBuffer);
  if (_pages && _owner) {
    platform::DropPages(_pages, _pageBytes);
    _owner->RetirePages(_pages, _pageBytes);
  } else if (_pages) {
    platform::ReleasePages(_pages, _pageBytes);  // never handed out, so never drawn from
  }
}
Texture2D::~Texture2D() {
  TellOwner();
  glDeleteTextures(1, &_glTexture);
}
ShaderResourceView::~ShaderResourceView() {
  TellOwner();
}
RenderTargetView::~RenderTargetView() {
  TellOwner();
}
UnorderedAccessView::~UnorderedAccessView() {
  TellOwner();
}
DepthStencilView::~DepthStencilView() {
  TellOwner();
}

namespace {

// Counts and logs the driver's errors. Shader compilation failures arrive here too; they are
// refused and logged with their info log by the shader creation, so they are not counted twice.
void GLAPIENTRY OnGlMessage(GLenum source, GLenum type, GLuint, GLenum, GLsizei,
                            const GLchar* message, const void* user) {
  // Only messages of type error pass, so performance hints and notices are neither counted nor
  // logged.
  if (type != GL_DEBUG_TYPE_ERROR || source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
  static_cast<Device*>(const_cast<void*>(user))->CountError();
  LOG_WARN << "OpenGL: " << message;
}

// Halves the larger side, rounding down, until it reaches 1. For 256x64 the sizes are 256, 128,
// ... 1, which makes 9 levels; for 5x3 they are 5, 2, 1, which makes 3.
uint32_t FullMipCount(uint32_t width, uint32_t height) {
  uint32_t levels = 1;
  for (uint32_t size = std::max(width, height); size > 1; size /= 2) ++levels;
  return levels;
}

}  // namespace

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
  made->_buffersInOwnPages = IsSoftwareRenderer(made->_adapterDescription) && HasGlExtension("GL_AMD_pinned_memory");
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
  for (const auto& [pages, bytes] : _retiredPages) platform::ReleasePages(pages, bytes);
}

void Device::RetirePages(void* pages, size_t bytes) { _retiredPages.emplace_back(pages, bytes); }

Device::MemoryUse Device::ObjectMemory() const {
  MemoryUse use;
  for (const auto& object : _objects) {
    if (const auto* buffer = dynamic_cast<const Buffer*>(object.get())) {
      use.bufferCapacity += buffer->_desc.ByteWidth;
      use.bufferBytes += buffer->_pages ? platform::ResidentBytes(buffer->_pages, buffer->_pageBytes)
                                        : buffer->_desc.ByteWidth;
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

// The context goes first when the device does, so the objects it outlives tell no one.
void Device::Forget(const DeviceChild* object) {
  if (_context) _context->Forget(object);
}

// Searches linearly and compares addresses only, so a pointer the device does not hold is ignored
// without being read. Erasing the entry runs the destructor, which calls back into Forget while
// the context still exists.
void Device::Release(DeviceChild* object) {
  if (!object) return;
  for (auto it = _objects.begin(); it != _objects.end(); ++it) {
    if (it->get() == object) {
      _objects.erase(it);
      return;
    }
  }
}

namespace {

// A software rasteriser clears the storage it allocates for a buffer, all of it, at once: for the
// large dynamic buffers of a few effects, of which a frame writes a small part, that is most of the
// start-up and of the memory. Such a buffer gets pages of the process's own instead, which the
// driver reads in place and which cost nothing where they are never written. One page beyond the
// capacity is reserved too: the driver fetches vertices in groups and may read a little past the
// end. False when the pages cannot be had or the driver refuses them; the buffer is then made as
// any other.
constexpr uint32_t OWN_PAGES_FROM = 1u << 20;
#ifndef GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD
#define GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD 0x9160  // GL_AMD_pinned_memory, which glcorearb.h lacks
#endif

bool StoreInOwnPages(Buffer& buffer) {
  const size_t bytes = size_t(buffer._desc.ByteWidth) + 4096;
  void* pages = platform::ReservePages(bytes);
  if (!pages) return false;
  glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, buffer._glBuffer);
  glBufferData(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, buffer._desc.ByteWidth, pages, GL_STREAM_DRAW);
  glBindBuffer(GL_EXTERNAL_VIRTUAL_MEMORY_BUFFER_AMD, 0);
  if (GlFailed()) {
    platform::ReleasePages(pages, bytes);
    return false;
  }
  buffer._pages = pages;
  buffer._pageBytes = bytes;
  return true;
}

}  // namespace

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
  const bool ownPages = _buffersInOwnPages && dynamic && !initialData && desc->ByteWidth >= OWN_PAGES_FROM &&
                        StoreInOwnPages(*buffer);
  if (!ownPages) {
    const GLbitfield flags = GlBufferStorageFlags(Usage(desc->Usage));
    glNamedBufferStorage(buffer->_glBuffer, desc->ByteWidth,
                         initialData ? initialData->pSysMem : nullptr, flags);
  }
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
  // Zero asks for the full chain. _desc keeps the number as the caller gave it, so _mipCount is
  // the one that holds the real count.
  const uint32_t levels = desc->MipLevels == 0 ? fullChain : desc->MipLevels;
  if (levels > fullChain) return E_INVALIDARG;
  const bool dynamic = desc->Usage == D3D11_USAGE_DYNAMIC;
  // Map reaches only level 0 of a dynamic texture, so smaller levels could not be kept up to date.
  if (dynamic && (levels != 1 || !(desc->CPUAccessFlags & D3D11_CPU_ACCESS_WRITE)))
    return E_INVALIDARG;
  // Depth formats and the depth-stencil flag go together or not at all; depth views rely on this,
  // as the flag alone proves a depth format.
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
  // An array with one entry per level, so it needs as many entries as the resolved count: 9 for a
  // 256x256 texture made with MipLevels 0. An entry without data leaves its level undefined.
  if (initialData) {
    for (uint32_t level = 0; level < levels; ++level) {
      const SubresourceData& data = initialData[level];
      if (!data.pSysMem) continue;
      // OpenGL wants the row length in pixels, while the pitch is in bytes: 1024 bytes at 4 a
      // pixel give 256. This lets source rows be longer than the level is wide. A pitch of 0 means
      // tightly packed rows.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(data.SysMemPitch / format->bytesPerPixel));
      glTextureSubImage2D(texture->_glTexture, GLint(level), 0, 0,
                          GLsizei(std::max(1u, desc->Width >> level)),
                          GLsizei(std::max(1u, desc->Height >> level)), format->pixelFormat,
                          format->pixelType, data.pSysMem);
    }
    // Unpack state belongs to the OpenGL context, so a row length left set would skew later
    // uploads.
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
  // The texture's own format needs no null check, because CreateTexture2D refuses formats that are
  // not in the table; the view's format comes from the caller and does.
  return a && a->depth && TextureFormatOf(texture->_desc.Format)->depth;
}

// Shared by the four view creators. It clears *out, checks the request and leaves the view in
// `made`, not yet kept, so a caller can still refuse it and let the unique_ptr destroy it. An
// unknown format is replaced by the texture's, so a finished view names a real one.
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
  // Level 0 exists in every texture, so the mip check cannot fail here; the description's own
  // first level is tested afterwards.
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

}  // namespace kelv::gpu
