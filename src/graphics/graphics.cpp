/*
 * Turns the effects' requests for shaders, textures, targets, states and buffers into device
 * objects, and hands back small typed handles instead of pointers. A creation call makes the
 * object on the device, stores it in the table for its type and returns a handle holding type,
 * index and sometimes extra data; the getters later check the type and read the same table. Render
 * targets and depth buffers also pass through pools, so a released one is handed out again rather
 * than destroyed. Shaders can be swapped behind an unchanged handle while the program runs. The
 * optional finite check and pass timer are told which effect or pass group is being drawn.
 */
#include "graphics/graphics.hpp"

#include <algorithm>

#include "core/init_sequence.hpp"
#include "core/log.hpp"
#include "graphics/finite_check.hpp"
#include "graphics/pass_timer.hpp"
#include "resources/resource_manager.hpp"

namespace kelv {

// Textures that come through the texture loader are made on this instance, so it has to be set
// before such pictures can load.
Graphics* g_Graphics = nullptr;

namespace {

// Optional and not owned. LoadShader asks it first and reads the compiled file when it is null or
// its Load returns false.
ShaderSource* s_shaderSource = nullptr;

// The four-iterator form of std::equal makes lists of different length unequal instead of reading
// past the shorter one. Order counts as well: the same inputs listed in another order do not
// match.
bool SameInputs(const std::vector<gpu::ShaderInput>& a, const std::vector<gpu::ShaderInput>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.semantic == y.semantic && x.semanticIndex == y.semanticIndex && x.location == y.location;
  });
}

// Gives the objects made for a table entry that could not be completed back to the device, views
// first, so a failed creation leaves nothing behind.
template <typename... Objects>
ObjectHandle Abandon(Device* device, Objects*... objects) {
  (device->Release(objects), ...);
  // The fold over the comma operator releases strictly left to right, so the order of the
  // arguments is the order of release. The empty handle is returned so that a failing creation can
  // end with a single return statement.
  return {};
}

// Appends an object to its table; the empty handle when the table is full.
template <typename T, uint32_t N, typename V>
ObjectHandle Append(ObjectTable<T, N>& table, ObjectHandle::Type type, V&& value, uint32_t data = 0) {
  // Reserve comes before the value is touched: with a full table nothing is moved, and a
  // unique_ptr passed as an rvalue still belongs to the caller.
  const int32_t index = table.Reserve();
  if (index < 0) return {};
  table.entries[uint32_t(index)] = std::forward<V>(value);
  return ObjectHandle(type, uint32_t(index), data);
}

// An index means something only within the table of its own type, so the type is compared before
// the table is read. A wrong type, an index the table rejects and an entry left empty by a failed
// load all come back as null.
template <typename T, uint32_t N>
T Lookup(ObjectTable<T, N>& table, ObjectHandle handle, ObjectHandle::Type type) {
  if (handle.GetType() != type) return T{};
  T* entry = table.At(handle.Index());
  return entry ? *entry : T{};
}

// As Lookup, for tables that own their records. The pointer returned is borrowed: the unique_ptr
// stays in the table, so callers must not delete it.
template <typename R, uint32_t N>
R* LookupRecord(ObjectTable<std::unique_ptr<R>, N>& table, ObjectHandle handle, ObjectHandle::Type type) {
  if (handle.GetType() != type) return nullptr;
  std::unique_ptr<R>* entry = table.At(handle.Index());
  return entry ? entry->get() : nullptr;
}

// The archive's textures are made here: it cannot know the device.
ObjectHandle TextureFromPicture(const void* data, size_t size, ImageInfo* info) {
  // This function is registered from the constructor, so it can be reached while the global is
  // still null; the picture then gets the empty handle.
  if (!g_Graphics) return {};
  return g_Graphics->CreateTextureFromMemory(data, size, info);
}

}  // namespace

// The registered function is a plain one that finds its way back through g_Graphics, not through
// this object, so the instance the global points at is the one that receives the textures.
Graphics::Graphics() { SetTextureLoader(TextureFromPicture); }

// ------------------------------------------------------------------------------------------------
// Shaders

template <typename T>
ObjectHandle Graphics::LoadShader(ObjectHandle::Type type, const std::string& stem, const std::string& entry,
                                  ObjectHandle* inputLayout, const std::vector<InputElementDesc>* elements) {
  // The stage is known at compile time, so one body serves all four kinds of shader and only the
  // matching Create call, with its own pointer type, is compiled into each instance.
  constexpr bool VERTEX = std::is_same_v<T, VertexShader>;
  constexpr bool PIXEL = std::is_same_v<T, PixelShader>;
  constexpr bool GEOMETRY = std::is_same_v<T, GeometryShader>;
  ObjectTable<T*, MAX_OBJECTS>* table;
  const char* extension;
  if constexpr (VERTEX) table = &_vertexShaders, extension = "_%s.vso";
  else if constexpr (PIXEL) table = &_pixelShaders, extension = "_%s.pso";
  else if constexpr (GEOMETRY) table = &_geometryShaders, extension = "_%s.gso";
  else table = &_computeShaders, extension = "_%s.cso";

  // The entry is reserved first and stays in the table, empty, when loading fails.
  const int32_t index = table->Reserve();
  // Leaves before EnterScope, so a full table opens no scope that would need closing.
  if (index < 0) return {};
  const ObjectHandle handle(type, uint32_t(index));
  // The stem "shaders/out/common" with the entry "VsQuad" gives "shaders/out/common_VsQuad.vso"
  // for a vertex shader; the extension is what separates the stages.
  const std::string filename = stem + FormatString(extension, entry.c_str());

  EnterScope();
  std::vector<char> buf;
  // The source is given the handle although no shader stands behind it yet. The index is already
  // reserved, so the handle is final and can later be passed to ReplaceShader.
  if (!s_shaderSource || !s_shaderSource->Load(handle, stem, entry, buf)) {
    INIT_HARD_OR(RESOURCE_MANAGER.LoadFile(filename.c_str(), &buf), ObjectHandle{});
  }
  // Starts as null so that the steps below can tell a failed creation: the entry then stays empty,
  // no name is recorded and no input layout is attempted.
  T* shader = nullptr;
  if constexpr (VERTEX) {
    INIT_SOFT(_device->CreateVertexShader(buf.data(), buf.size(), NULL, &shader));
  } else if constexpr (PIXEL) {
    INIT_SOFT(_device->CreatePixelShader(buf.data(), buf.size(), NULL, &shader));
  } else if constexpr (GEOMETRY) {
    INIT_SOFT(_device->CreateGeometryShader(buf.data(), buf.size(), NULL, &shader));
  } else {
    INIT_SOFT(_device->CreateComputeShader(buf.data(), buf.size(), NULL, &shader));
  }
  table->entries[uint32_t(index)] = shader;
  // Names are keyed by the shader's address, which is all DescribeShader gets to work with.
  // ReplaceShader has to move the name whenever it changes the pointer.
  if (shader) _shaderNames[shader] = stem + " (" + entry + ")";
  if constexpr (VERTEX) {
    if (inputLayout && shader) {
      // Without a list of elements the layout is still made, with zero elements, which suits a
      // vertex shader that reads no vertex buffer. The shader's own bytes go along because
      // Direct3D checks a layout against the input signature inside them.
      const std::vector<InputElementDesc> localElementDesc = elements ? *elements : std::vector<InputElementDesc>{};
      *inputLayout = CreateInputLayout(localElementDesc, buf);
      // CreateInputLayout returns a handle, not a result the INIT macros could take, so its
      // failure is recorded by hand under the text of the call.
      if (!*inputLayout) RecordFailure(__FILE__, __LINE__, "CreateInputLayout(localElementDesc, buf)");
    }
  }
  // The scope's verdict covers all the steps since EnterScope. When it is false the caller gets
  // the empty handle, even if a shader has been stored in the table.
  return LeaveScope() ? handle : ObjectHandle{};
}

// Affects later loads only; shaders already in the tables stay as they are. Null goes back to
// reading files. The source must outlive its use here, since only the pointer is kept.
void Graphics::SetShaderSource(ShaderSource* source) { s_shaderSource = source; }

// Swaps the shader behind a handle without changing the handle, so effects that keep it need no
// update. On false, error says why and the old shader is still in place.
bool Graphics::ReplaceShader(ObjectHandle handle, const std::vector<char>& bytes, std::string& error) {
  // Works for all four stages: T is deduced from the table's entries, and create is the Device
  // member function that makes a T.
  auto replace = [&](auto& table, auto create) {
    using T = std::remove_pointer_t<std::remove_reference_t<decltype(table.entries[0])>>;
    T** entry = table.At(handle.Index());
    // An entry that stayed empty after a failed load counts as missing too, so this can only
    // replace a shader that was once made.
    if (!entry || !*entry) {
      error = "no shader behind this handle";
      return false;
    }
    T* shader = nullptr;
    // Both a failing result and a null pointer refuse the swap, before the table or the names have
    // been touched.
    if (!(_device->*create)(bytes.data(), bytes.size(), nullptr, &shader) || !shader) {
      error = "the device refused the compiled shader";
      return false;
    }
    if constexpr (std::is_same_v<T, VertexShader>) {
      // The input layout was made from the old shader's bytes and is not rebuilt here, so the new
      // shader must take the same semantics at the same locations.
      if (!SameInputs(shader->_inputs, (*entry)->_inputs)) {
        _device->Release(shader);  // never named nor bound: nothing else knows it
        error = "its vertex inputs changed, which needs a restart";
        return false;
      }
    }
    // The old shader goes once the new one stands behind the handle, and its name with it, since
    // the next shader made may get its address. The context forgets it as it is released.
    T* old = *entry;
    const auto name = _shaderNames.find(old);
    if (name != _shaderNames.end()) {
      _shaderNames[shader] = std::move(name->second);
      // Erased by key and not through the iterator, which the insertion above may have invalidated
      // if the map hashes its keys.
      _shaderNames.erase(old);
    }
    *entry = shader;
    _device->Release(old);
    return true;
  };
  // The lambda looks only at the handle's index, so this switch is what ties the handle's type to
  // the right table and creation call.
  switch (handle.GetType()) {
    case ObjectHandle::VertexShader: return replace(_vertexShaders, &Device::CreateVertexShader);
    case ObjectHandle::PixelShader: return replace(_pixelShaders, &Device::CreatePixelShader);
    case ObjectHandle::GeometryShader: return replace(_geometryShaders, &Device::CreateGeometryShader);
    case ObjectHandle::ComputeShader: return replace(_computeShaders, &Device::CreateComputeShader);
    default: error = "not a shader handle"; return false;
  }
}

// The bytecode must be that of the vertex shader the layout will be used with; LoadShader passes
// the buffer it has just created the shader from.
ObjectHandle Graphics::CreateInputLayout(const std::vector<InputElementDesc>& elements,
                                         const std::vector<char>& bytecode) {
  InputLayout* layout = nullptr;
  if (!_device->CreateInputLayout(elements.data(), uint32_t(elements.size()), bytecode.data(), bytecode.size(),
                                  &layout)) {
    LOG_WARN << "Error creating input layout";
    return {};
  }
  return Append(_inputLayouts, ObjectHandle::InputLayout, layout);
}

// A null inputLayout skips the layout altogether, while null elements with a non-null inputLayout
// makes an empty one.
ObjectHandle Graphics::LoadVertexShaderFromFile(const std::string& stem, const std::string& entry,
                                                ObjectHandle* inputLayout,
                                                const std::vector<InputElementDesc>* elements) {
  return LoadShader<VertexShader>(ObjectHandle::VertexShader, stem, entry, inputLayout, elements);
}

// The two nulls are the layout arguments, which LoadShader reads only in its vertex branch; the
// geometry and compute loaders pass them for the same reason.
ObjectHandle Graphics::LoadPixelShaderFromFile(const std::string& stem, const std::string& entry) {
  return LoadShader<PixelShader>(ObjectHandle::PixelShader, stem, entry, nullptr, nullptr);
}

ObjectHandle Graphics::LoadGeometryShaderFromFile(const std::string& stem, const std::string& entry) {
  return LoadShader<GeometryShader>(ObjectHandle::GeometryShader, stem, entry, nullptr, nullptr);
}

ObjectHandle Graphics::LoadComputeShaderFromFile(const std::string& stem, const std::string& entry) {
  return LoadShader<ComputeShader>(ObjectHandle::ComputeShader, stem, entry, nullptr, nullptr);
}

// ------------------------------------------------------------------------------------------------
// Textures, render targets, depth buffers

ObjectHandle Graphics::CreateTexture(uint32_t width, uint32_t height, Format format, const void* data) {
  // The record's destructor does not stand in for a release on the device, so each failure after
  // the texture exists goes through Abandon.
  auto record = std::make_unique<TextureRecord>();
  Texture2DDesc& desc = record->desc;
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = format;
  // Dynamic with CPU write access lets the contents be mapped and rewritten later. Direct3D allows
  // a dynamic texture only one subresource, hence the single mip level and array slice above.
  desc.Usage = D3D11_USAGE_DYNAMIC;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  // Initial data is uploaded when given (every row tightly packed).
  SubresourceData initial{data, width * FormatByteSize(format), 0};
  // The row pitch is the width times the bytes per pixel: 256 pixels of DXGI_FORMAT_R8G8B8A8_UNORM
  // at 4 bytes make 1024. With null data no initial record is passed at all, rather than one with
  // a null pointer.
  if (!_device->CreateTexture2D(&desc, data ? &initial : nullptr, &record->texture)) return {};
  record->viewDesc.Format = format;
  record->viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
  record->viewDesc.Texture2D.MostDetailedMip = 0;
  record->viewDesc.Texture2D.MipLevels = uint32_t(-1);
  if (!_device->CreateShaderResourceView(record->texture, &record->viewDesc, &record->view))
    return Abandon(_device, record->texture);
  // Copied out before the record is moved, so the failure path below does not depend on what a
  // moved-from record still holds.
  Texture2D* texture = record->texture;
  ShaderResourceView* view = record->view;
  const ObjectHandle handle = Append(_textures, ObjectHandle::Texture, std::move(record));
  return handle ? handle : Abandon(_device, view, texture);
}

ObjectHandle Graphics::CreateTextureFromMemory(const void* data, size_t size, ImageInfo* info) {
  // The header is read only when the caller wants it, and before anything is created, so an
  // unreadable picture needs no cleaning up.
  if (info && !GetImageInfoFromMemory(data, size, info)) return {};
  auto record = std::make_unique<ResourceTextureRecord>();
  // The namespace is needed: inside this member function the plain name would find the member, not
  // the layer's function.
  if (!gpu::CreateTextureFromMemory(_device, data, size, &record->resource)) return {};
  ShaderResourceViewDesc viewDesc;
  // The view's format is fixed, not taken from the picture, so this relies on the layer's function
  // producing a texture that can be viewed as four 8-bit channels.
  viewDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  viewDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
  viewDesc.Texture2D.MostDetailedMip = 0;
  viewDesc.Texture2D.MipLevels = uint32_t(-1);
  if (!_device->CreateShaderResourceView(record->resource, &viewDesc, &record->view))
    return Abandon(_device, record->resource);
  Texture2D* resource = record->resource;
  ShaderResourceView* view = record->view;
  const ObjectHandle handle = Append(_resourceTextures, ObjectHandle::ResourceTexture, std::move(record));
  return handle ? handle : Abandon(_device, view, resource);
}

// Looks for an idle pooled target first, and only an exact match in size, format and flags will
// do: a 1280x720 target with mips never serves a request without them. A reused target is not
// cleared here, so it may still show its last user's picture.
ObjectHandle Graphics::CreateRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t flags) {
  for (RenderTargetPoolEntry& entry : _renderTargetPool) {
    if (!entry.inUse && entry.desc.Width == width && entry.desc.Height == height && entry.desc.Format == format &&
        entry.flags == flags) {
      entry.inUse = true;
      return ObjectHandle(ObjectHandle::RenderTarget, uint32_t(entry.index));
    }
  }
  // The limit counts idle entries as well as those in use, because releasing does not remove an
  // entry. A request in a new size can therefore fail while targets of other sizes lie unused.
  if (_renderTargetPool.size() >= MAX_POOLED) return {};

  auto rt = std::make_unique<RenderTargetRecord>();
  Texture2DDesc& desc = rt->desc;
  desc.Width = width;
  desc.Height = height;
  // Zero asks for the full chain: 1280x720 gets 11 levels, halving down to 1x1.
  desc.MipLevels = (flags & RT_MIPS) ? 0 : 1;
  desc.ArraySize = 1;
  desc.Format = format;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_RENDER_TARGET;
  if (flags & RT_SHADER_RESOURCE) desc.BindFlags |= D3D11_BIND_SHADER_RESOURCE;
  if (flags & RT_UNORDERED_ACCESS) desc.BindFlags |= D3D11_BIND_UNORDERED_ACCESS;
  // Direct3D accepts this flag only on a texture bound both as render target and as shader
  // resource, so RT_MIPS belongs together with RT_SHADER_RESOURCE.
  if (flags & RT_MIPS) desc.MiscFlags = D3D11_RESOURCE_MISC_GENERATE_MIPS;
  if (!_device->CreateTexture2D(&desc, nullptr, &rt->texture)) return {};

  rt->viewDesc.Format = format;
  rt->viewDesc.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
  rt->viewDesc.Texture2D.MipSlice = 0;
  if (!_device->CreateRenderTargetView(rt->texture, &rt->viewDesc, &rt->view)) return Abandon(_device, rt->texture);
  if (flags & RT_SHADER_RESOURCE) {
    rt->srvDesc.Format = format;
    rt->srvDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    rt->srvDesc.Texture2D.MostDetailedMip = 0;
    rt->srvDesc.Texture2D.MipLevels = uint32_t(-1);
    if (!_device->CreateShaderResourceView(rt->texture, &rt->srvDesc, &rt->srv))
      return Abandon(_device, rt->view, rt->texture);
  }
  if (flags & RT_UNORDERED_ACCESS) {
    rt->uavDesc.Format = format;
    rt->uavDesc.ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
    rt->uavDesc.Texture2D.MipSlice = 0;
    if (!_device->CreateUnorderedAccessView(rt->texture, &rt->uavDesc, &rt->uav))
      return Abandon(_device, rt->srv, rt->view, rt->texture);
  }
  // AddRenderTarget takes the record by value and destroys it if the table is full, so the
  // pointers needed for Abandon, and the description for the pool, are copied first.
  const RenderTargetRecord made = *rt;
  const ObjectHandle handle = AddRenderTarget(std::move(rt));
  if (!handle) return Abandon(_device, made.uav, made.srv, made.view, made.texture);
  // The pool keeps the table index, from which a later request rebuilds the same handle. The entry
  // starts in use, since the caller gets it at once.
  _renderTargetPool.push_back({made.desc, flags, int32_t(handle.Index()), true});
  return handle;
}

// Only marks the target idle; nothing is destroyed and the handle still resolves. The caller must
// stop using it, since the next matching CreateRenderTarget hands the same texture to someone
// else. The search goes by index alone, so pass only handles that CreateRenderTarget returned.
void Graphics::ReleaseRenderTarget(ObjectHandle handle) {
  if (!handle) return;
  for (RenderTargetPoolEntry& entry : _renderTargetPool) {
    if (entry.index == int32_t(handle.Index())) {
      entry.inUse = false;
      return;
    }
  }
}

ObjectHandle Graphics::CreateDepthStencil(uint32_t width, uint32_t height, uint32_t flags) {
  // Every caller asks for the back buffer's size, so only the flags pick a pooled buffer.
  for (DepthStencilPoolEntry& entry : _depthStencilPool) {
    if (!entry.inUse && entry.flags == flags) {
      entry.inUse = true;
      return ObjectHandle(ObjectHandle::DepthStencil, uint32_t(entry.index));
    }
  }
  if (_depthStencilPool.size() >= MAX_POOLED) return {};

  const bool readable = flags & DS_SHADER_RESOURCE;
  auto ds = std::make_unique<DepthStencilRecord>();
  Texture2DDesc& desc = ds->desc;
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  // A depth texture that shaders also read needs a typeless format, because its two views
  // interpret the same bits differently: the depth view as D24_UNORM_S8_UINT, the shader view as
  // R24_UNORM_X8_TYPELESS, which exposes just the 24 depth bits.
  desc.Format = readable ? DXGI_FORMAT_R24G8_TYPELESS : DXGI_FORMAT_D24_UNORM_S8_UINT;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_DEPTH_STENCIL;
  if (readable) desc.BindFlags |= D3D11_BIND_SHADER_RESOURCE;
  if (!_device->CreateTexture2D(&desc, nullptr, &ds->texture)) return {};
  ds->viewDesc.Format = DXGI_FORMAT_D24_UNORM_S8_UINT;
  ds->viewDesc.ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
  ds->viewDesc.Flags = 0;
  ds->viewDesc.Texture2D.MipSlice = 0;
  if (!_device->CreateDepthStencilView(ds->texture, &ds->viewDesc, &ds->view)) return Abandon(_device, ds->texture);
  if (readable) {
    ds->srvDesc.Format = DXGI_FORMAT_R24_UNORM_X8_TYPELESS;
    ds->srvDesc.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    ds->srvDesc.Texture2D.MostDetailedMip = 0;
    ds->srvDesc.Texture2D.MipLevels = uint32_t(-1);
    if (!_device->CreateShaderResourceView(ds->texture, &ds->srvDesc, &ds->srv))
      return Abandon(_device, ds->view, ds->texture);
  }
  // Copied for the same reason as in CreateRenderTarget: the record is gone if the table turns out
  // to be full.
  const DepthStencilRecord made = *ds;
  const ObjectHandle handle = AddDepthStencil(std::move(ds));
  if (!handle) return Abandon(_device, made.srv, made.view, made.texture);
  // The size is not stored, in keeping with the search above, which compares flags only.
  _depthStencilPool.push_back({flags, int32_t(handle.Index()), true});
  return handle;
}

// Makes the buffer available to the next request with equal flags; its depth values stay until
// someone clears them.
void Graphics::ReleaseDepthStencil(ObjectHandle handle) {
  if (!handle) return;
  for (DepthStencilPoolEntry& entry : _depthStencilPool) {
    if (entry.index == int32_t(handle.Index())) {
      entry.inUse = false;
      return;
    }
  }
}

// Makes no pool entry. A target added directly, without CreateRenderTarget, is therefore never
// handed out to another caller.
ObjectHandle Graphics::AddRenderTarget(std::unique_ptr<RenderTargetRecord> record) {
  return Append(_renderTargets, ObjectHandle::RenderTarget, std::move(record));
}

ObjectHandle Graphics::AddDepthStencil(std::unique_ptr<DepthStencilRecord> record) {
  return Append(_depthStencils, ObjectHandle::DepthStencil, std::move(record));
}

// ------------------------------------------------------------------------------------------------
// State objects and buffers

ObjectHandle Graphics::CreateBlendState(const BlendDesc& desc) {
  // Equal descriptions are not merged: each successful call uses up another table entry, here and
  // in the three state functions that follow, so states are best made once at start-up and not per
  // frame.
  BlendState* state = nullptr;
  if (!_device->CreateBlendState(&desc, &state)) return {};
  return Append(_blendStates, ObjectHandle::BlendState, state);
}

ObjectHandle Graphics::CreateRasterizerState(const RasterizerDesc& desc) {
  RasterizerState* state = nullptr;
  if (!_device->CreateRasterizerState(&desc, &state)) return {};
  return Append(_rasterizerStates, ObjectHandle::RasterizerState, state);
}

ObjectHandle Graphics::CreateDepthStencilState(const DepthStencilDesc& desc) {
  DepthStencilState* state = nullptr;
  if (!_device->CreateDepthStencilState(&desc, &state)) return {};
  return Append(_depthStencilStates, ObjectHandle::DepthStencilState, state);
}

ObjectHandle Graphics::CreateSamplerState(const SamplerDesc& desc) {
  SamplerState* state = nullptr;
  if (!_device->CreateSamplerState(&desc, &state)) return {};
  return Append(_samplerStates, ObjectHandle::SamplerState, state);
}

// The type selects the table and must be one of the three buffer types. The extra data travels
// inside the handle, so a vertex buffer's stride, an index buffer's format or a constant buffer's
// size is at hand without a lookup; 32-bit indices carry 42, DXGI_FORMAT_R32_UINT.
ObjectHandle Graphics::CreateBuffer(ObjectHandle::Type type, const BufferDesc& desc, const void* data,
                                    uint32_t extraData) {
  // Both pitches are zero because a buffer has no rows or slices.
  const SubresourceData initial{data, 0, 0};
  Buffer* buffer = nullptr;
  if (!_device->CreateBuffer(&desc, data ? &initial : nullptr, &buffer)) return {};
  switch (type) {
    case ObjectHandle::VertexBuffer: return Append(_vertexBuffers, type, buffer, extraData);
    case ObjectHandle::IndexBuffer: return Append(_indexBuffers, type, buffer, extraData);
    case ObjectHandle::ConstantBufferObject: return Append(_constantBuffers, type, buffer, extraData);
    default: return {};
  }
}

// ------------------------------------------------------------------------------------------------
// Resolving handles

ShaderResourceView* Graphics::GetShaderResourceView(ObjectHandle handle) {
  // Four kinds of handle can be read by shaders. Render targets and depth buffers get a view only
  // when made with RT_SHADER_RESOURCE or DS_SHADER_RESOURCE, so a valid handle alone does not
  // promise one.
  switch (handle.GetType()) {
    case ObjectHandle::Texture:
      if (TextureRecord* r = LookupRecord(_textures, handle, ObjectHandle::Texture)) return r->view;
      return nullptr;
    case ObjectHandle::ResourceTexture:
      if (auto* r = LookupRecord(_resourceTextures, handle, ObjectHandle::ResourceTexture)) return r->view;
      return nullptr;
    case ObjectHandle::RenderTarget:
      if (RenderTargetRecord* r = GetRenderTarget(handle)) return r->srv;
      return nullptr;
    case ObjectHandle::DepthStencil:
      if (DepthStencilRecord* r = GetDepthStencil(handle)) return r->srv;
      return nullptr;
    default:
      // Only a handle of the wrong kind is logged, the empty handle included if its type is none
      // of the four; a supported type with no record returns null silently.
      LOG_ERROR << "Trying to set a non supported resource view type!";
      return nullptr;
  }
}

// The three kinds are numbered separately, so index 0 can stand for three different buffers and
// the type has to choose the table.
Buffer* Graphics::GetBuffer(ObjectHandle handle) {
  switch (handle.GetType()) {
    case ObjectHandle::VertexBuffer: return Lookup(_vertexBuffers, handle, ObjectHandle::VertexBuffer);
    case ObjectHandle::IndexBuffer: return Lookup(_indexBuffers, handle, ObjectHandle::IndexBuffer);
    case ObjectHandle::ConstantBufferObject:
      return Lookup(_constantBuffers, handle, ObjectHandle::ConstantBufferObject);
    default: return nullptr;
  }
}

// Unlike GetShaderResourceView this logs nothing for other types, so callers have to test for null
// themselves.
Texture2D* Graphics::GetTexture2D(ObjectHandle handle) {
  switch (handle.GetType()) {
    case ObjectHandle::Texture:
      if (TextureRecord* r = GetTextureRecord(handle)) return r->texture;
      return nullptr;
    case ObjectHandle::ResourceTexture:
      if (auto* r = LookupRecord(_resourceTextures, handle, ObjectHandle::ResourceTexture)) return r->resource;
      return nullptr;
    case ObjectHandle::RenderTarget:
      if (RenderTargetRecord* r = GetRenderTarget(handle)) return r->texture;
      return nullptr;
    case ObjectHandle::DepthStencil:
      if (DepthStencilRecord* r = GetDepthStencil(handle)) return r->texture;
      return nullptr;
    default: return nullptr;
  }
}

// Ask again for each use instead of keeping the pointer: ReplaceShader releases the old shader,
// while the handle goes on to resolve to the new one. This holds for the other three shader
// getters too.
VertexShader* Graphics::GetVertexShader(ObjectHandle h) { return Lookup(_vertexShaders, h, ObjectHandle::VertexShader); }
PixelShader* Graphics::GetPixelShader(ObjectHandle h) { return Lookup(_pixelShaders, h, ObjectHandle::PixelShader); }
GeometryShader* Graphics::GetGeometryShader(ObjectHandle h) {
  return Lookup(_geometryShaders, h, ObjectHandle::GeometryShader);
}
ComputeShader* Graphics::GetComputeShader(ObjectHandle h) {
  return Lookup(_computeShaders, h, ObjectHandle::ComputeShader);
}
InputLayout* Graphics::GetInputLayout(ObjectHandle h) { return Lookup(_inputLayouts, h, ObjectHandle::InputLayout); }
BlendState* Graphics::GetBlendState(ObjectHandle h) { return Lookup(_blendStates, h, ObjectHandle::BlendState); }
RasterizerState* Graphics::GetRasterizerState(ObjectHandle h) {
  return Lookup(_rasterizerStates, h, ObjectHandle::RasterizerState);
}
DepthStencilState* Graphics::GetDepthStencilState(ObjectHandle h) {
  return Lookup(_depthStencilStates, h, ObjectHandle::DepthStencilState);
}
SamplerState* Graphics::GetSamplerState(ObjectHandle h) {
  return Lookup(_samplerStates, h, ObjectHandle::SamplerState);
}
// This and the other record getters give access to the stored record itself, so a change made
// through the pointer is seen by every later lookup.
TextureRecord* Graphics::GetTextureRecord(ObjectHandle h) { return LookupRecord(_textures, h, ObjectHandle::Texture); }
RenderTargetRecord* Graphics::GetRenderTarget(ObjectHandle h) {
  return LookupRecord(_renderTargets, h, ObjectHandle::RenderTarget);
}
DepthStencilRecord* Graphics::GetDepthStencil(ObjectHandle h) {
  return LookupRecord(_depthStencils, h, ObjectHandle::DepthStencil);
}
SwapChainRecord* Graphics::GetSwapChain(ObjectHandle h) { return LookupRecord(_swapChains, h, ObjectHandle::SwapChain); }

// ------------------------------------------------------------------------------------------------
// Diagnostics

std::string Graphics::DescribeShader(const gpu::Shader* shader) const {
  // The pointer serves only as a key and is never followed, so an unknown or null shader simply
  // gets the fallback text.
  const auto name = _shaderNames.find(shader);
  return name != _shaderNames.end() ? name->second : "an unnamed shader";
}

std::string Graphics::DescribeTexture(const Texture2D* texture) {
  // Targets are not indexed by texture, so this walks the table; that is acceptable for a
  // diagnostic message but not meant for every draw.
  for (uint32_t i = 0; i < _renderTargets.count; ++i) {
    const RenderTargetRecord* record = _renderTargets.entries[i].get();
    if (record == nullptr || record->texture != texture) continue;
    const char* kind = "render target";
    for (const auto& swapChain : _swapChains.entries) {
      // A swap chain refers to its back buffer by a handle into this same table, so equal indices
      // mean the same target.
      if (swapChain && swapChain->renderTarget.Index() == i) kind = "back buffer";
    }
    // The number is the table index, giving for example "render target 3 (1280x720)", which
    // matches the index in the target's handle.
    return FormatString("%s %u (%ux%u)", kind, i, record->desc.Width, record->desc.Height);
  }
  // Depth buffers and loaded pictures end up here as well, since only render targets are searched.
  // The texture is followed at this point and must not be null.
  return FormatString("a %ux%u texture", texture->_desc.Width, texture->_desc.Height);
}

void Graphics::EnableFiniteCheck() {
  // A second call keeps the existing check, and with it the count of failed passes so far.
  if (!_finiteCheck) _finiteCheck = std::make_unique<FiniteCheck>(_immediateContext);
}

void Graphics::EnablePassTimer() {
  if (!_passTimer) _passTimer = std::make_unique<PassTimer>(_immediateContext);
}

// Call before an effect's draws, so that what the diagnostics find is put down to that effect.
// With neither enabled it does nothing.
void Graphics::BeginEffectRender(const std::string& effect, double demoSeconds) {
  if (_finiteCheck) _finiteCheck->BeginEffect(effect, demoSeconds);
  if (_passTimer) _passTimer->BeginEffect(effect, demoSeconds);
}

void Graphics::BeginPassGroup(const std::string& name, double demoSeconds) {
  if (_finiteCheck) _finiteCheck->BeginEffect(name, demoSeconds);  // still checks every draw
  if (_passTimer) _passTimer->BeginGroup(name, demoSeconds);
}

// Only the timer is told that a group has ended. The finite check keeps the name it was last given
// until the next BeginEffectRender or BeginPassGroup.
void Graphics::EndPassGroup() {
  if (_passTimer) _passTimer->EndGroup();
}

}  // namespace kelv
