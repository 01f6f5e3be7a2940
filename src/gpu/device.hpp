#pragma once
// The GPU device: makes buffers, textures, views, shaders, input layouts and state objects, in the
// shape of a Direct3D 11 device, on an OpenGL 4.5 core context.
//
//   Device* device = nullptr;
//   DeviceContext* context = nullptr;
//   if (!CreateDevice(&device, nullptr, &context)) ...;
//   Buffer* vb = nullptr;
//   device->CreateBuffer(&desc, &data, &vb);
//   ...
//   delete device;  // frees every object it made, and the context
//
// The device owns everything it creates: callers hold plain pointers, which stay valid until the
// device is deleted or the object is given back with Release. An object being destroyed is
// forgotten by the context first: unbound from every slot that holds it, and dropped from what the
// binding cache believes OpenGL holds, so a later object that gets the same OpenGL name or address
// is bound anew. The device, its context and its objects are used from the thread that created the
// device only.
//
// Conventions are Direct3D's: normalised device y grows upward, the viewport's TopLeftY and texture
// row 0 are the top of the image, pixel-shader positions grow downward, depth runs 0..1, front faces
// wind clockwise on screen.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gpu/types.hpp"
#include "shader_format/shader_container.hpp"

namespace kelv::gpu {

class Device;
class DeviceContext;
struct GlContext;

// ----------------------------------------------------------------------------------------------
// Objects. Made only by the Device; their members are the layer's own business (OpenGL names).
struct DeviceChild {
  virtual ~DeviceChild() = default;
  // The device that keeps the object (null until it does). Each destructor tells it first, while
  // the object's names are still readable.
  Device* _owner = nullptr;

 protected:
  void TellOwner();  // the owner's context forgets the object
};

struct Buffer : DeviceChild {
  ~Buffer() override;
  BufferDesc _desc;
  uint32_t _glBuffer = 0;
  // A large dynamic buffer on a software rasteriser lives in memory of the process's own, which
  // the driver reads in place (GL_AMD_pinned_memory): pages the buffer's writes never reach cost
  // nothing. Null for every other buffer, whose storage the driver allocates (and clears).
  void* _pages = nullptr;
  size_t _pageBytes = 0;
  void GetDesc(BufferDesc* desc) const { *desc = _desc; }
};

struct Texture2D : DeviceChild {
  ~Texture2D() override;
  Texture2DDesc _desc;
  uint32_t _glTexture = 0;
  uint32_t _mipCount = 1;
  std::vector<uint8_t> _mapped;  // CPU copy of level 0 between Map and Unmap of a dynamic texture
  void GetDesc(Texture2DDesc* desc) const { *desc = _desc; }
};

struct ShaderResourceView : DeviceChild {
  ~ShaderResourceView() override;
  ShaderResourceViewDesc _desc;
  Texture2D* _texture = nullptr;
  void GetDesc(ShaderResourceViewDesc* desc) const { *desc = _desc; }
};

struct RenderTargetView : DeviceChild {
  ~RenderTargetView() override;
  RenderTargetViewDesc _desc;
  Texture2D* _texture = nullptr;
  void GetDesc(RenderTargetViewDesc* desc) const { *desc = _desc; }
};

struct UnorderedAccessView : DeviceChild {
  ~UnorderedAccessView() override;
  UnorderedAccessViewDesc _desc;
  Texture2D* _texture = nullptr;
  void GetDesc(UnorderedAccessViewDesc* desc) const { *desc = _desc; }
};

struct DepthStencilView : DeviceChild {
  ~DepthStencilView() override;
  DepthStencilViewDesc _desc;
  Texture2D* _texture = nullptr;
  void GetDesc(DepthStencilViewDesc* desc) const { *desc = _desc; }
};

// A shader of one stage: a separable OpenGL program and the binding records from its container.
struct Shader : DeviceChild {
  ~Shader() override;
  ShaderStage _stage = ShaderStage::Vertex;
  uint32_t _glProgram = 0;
  std::vector<ShaderInput> _inputs;
  std::vector<ShaderBinding> _bindings;
  int32_t _verticesOut = 0;  // a geometry shader's most vertices emitted for one primitive
};
struct VertexShader : Shader {};
struct PixelShader : Shader {};
struct GeometryShader : Shader {};
struct ComputeShader : Shader {};

struct InputLayout : DeviceChild {
  ~InputLayout() override;
  uint32_t _glVertexArray = 0;  // attribute formats and their buffer slots
};

struct BlendState : DeviceChild {
  ~BlendState() override;
  BlendDesc _desc;
  void GetDesc(BlendDesc* desc) const { *desc = _desc; }
};

struct RasterizerState : DeviceChild {
  ~RasterizerState() override;
  RasterizerDesc _desc;
  void GetDesc(RasterizerDesc* desc) const { *desc = _desc; }
};

struct DepthStencilState : DeviceChild {
  ~DepthStencilState() override;
  DepthStencilDesc _desc;
  void GetDesc(DepthStencilDesc* desc) const { *desc = _desc; }
};

struct SamplerState : DeviceChild {
  ~SamplerState() override;
  SamplerDesc _desc;
  uint32_t _glSampler = 0;
  void GetDesc(SamplerDesc* desc) const { *desc = _desc; }
};

// ----------------------------------------------------------------------------------------------
class Device {
 public:
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  HResult CreateBuffer(const BufferDesc* desc, const SubresourceData* initialData, Buffer** out);
  HResult CreateTexture2D(const Texture2DDesc* desc, const SubresourceData* initialData,
                          Texture2D** out);

  // A null description views the whole texture in its own format (the depth formats read as depth).
  HResult CreateShaderResourceView(Texture2D* texture, const ShaderResourceViewDesc* desc,
                                   ShaderResourceView** out);
  HResult CreateRenderTargetView(Texture2D* texture, const RenderTargetViewDesc* desc,
                                 RenderTargetView** out);
  HResult CreateUnorderedAccessView(Texture2D* texture, const UnorderedAccessViewDesc* desc,
                                    UnorderedAccessView** out);
  HResult CreateDepthStencilView(Texture2D* texture, const DepthStencilViewDesc* desc,
                                 DepthStencilView** out);

  // The bytes are a shader container of the matching stage; classLinkage must be null.
  HResult CreateVertexShader(const void* bytecode, size_t size, void* classLinkage,
                             VertexShader** out);
  HResult CreatePixelShader(const void* bytecode, size_t size, void* classLinkage,
                            PixelShader** out);
  HResult CreateGeometryShader(const void* bytecode, size_t size, void* classLinkage,
                               GeometryShader** out);
  HResult CreateComputeShader(const void* bytecode, size_t size, void* classLinkage,
                              ComputeShader** out);

  // Matches each input of the vertex shader in `bytecode` (its container) by semantic name and
  // index against the elements; fails when the shader reads a semantic the elements lack.
  HResult CreateInputLayout(const InputElementDesc* elements, uint32_t count, const void* bytecode,
                            size_t size, InputLayout** out);

  HResult CreateBlendState(const BlendDesc* desc, BlendState** out);
  HResult CreateRasterizerState(const RasterizerDesc* desc, RasterizerState** out);
  HResult CreateDepthStencilState(const DepthStencilDesc* desc, DepthStencilState** out);
  HResult CreateSamplerState(const SamplerDesc* desc, SamplerState** out);

  // Frees an object made by this device at once (null is ignored): objects that were made but can
  // no longer be used (the texture of a view that could not be made, a shader that was replaced).
  // Views go before their texture. The context unbinds the object wherever it is bound.
  void Release(DeviceChild* object);
  // How many objects the device keeps, of every kind: what replacing objects must not grow.
  size_t ObjectCount() const { return _objects.size(); }

  FeatureLevel GetFeatureLevel() const { return D3D_FEATURE_LEVEL_11_0; }
  void GetImmediateContext(DeviceContext** out) const { *out = _context.get(); }

  // The adapter's name: the OpenGL renderer string, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
  const std::string& AdapterDescription() const { return _adapterDescription; }

  // What the buffers and textures made by this device hold, in bytes (every mip level counted). A
  // software rasteriser keeps them in the process's own memory.
  // Of a buffer in the process's own pages only what is in memory counts; its whole capacity counts
  // in bufferCapacity.
  struct MemoryUse {
    uint64_t bufferBytes = 0;
    uint64_t bufferCapacity = 0;
    uint64_t textureBytes = 0;
  };
  MemoryUse ObjectMemory() const;

  // OpenGL errors reported by the driver since the device was made, and shader combinations whose
  // draws were skipped because OpenGL cannot run them; each is also logged.
  uint32_t ErrorCount() const { return _errorCount; }

  // Internal: the OpenGL context the device's objects live in.
  GlContext* Gl() const { return _gl; }
  void CountError() { ++_errorCount; }
  // Internal: an object of this device is being destroyed; the context forgets it.
  void Forget(const DeviceChild* object);
  // Internal: the pages of a buffer being destroyed, kept reserved until the OpenGL context is gone.
  void RetirePages(void* pages, size_t bytes);

 private:
  friend HResult CreateDevice(Device** device, FeatureLevel* level, DeviceContext** context);
  Device() = default;
  template <class T>
  T* Keep(std::unique_ptr<T> object) {
    T* raw = object.get();
    raw->_owner = this;
    _objects.push_back(std::move(object));
    return raw;
  }
  template <class T>
  HResult CreateShader(ShaderStage stage, const void* bytecode, size_t size, T** out);

  GlContext* _gl = nullptr;
  std::unique_ptr<DeviceContext> _context;
  std::vector<std::unique_ptr<DeviceChild>> _objects;
  std::string _adapterDescription;
  uint32_t _errorCount = 0;
  bool _buffersInOwnPages = false;  // large dynamic buffers get pages of the process's own
  std::vector<std::pair<void*, size_t>> _retiredPages;
};

// Makes an OpenGL 4.5 core context on a hidden window of its own (so a device needs no visible
// window: swap chains attach it to theirs later), then the device and its immediate context.
// On failure every out pointer is null. `level` may be null.
HResult CreateDevice(Device** device, FeatureLevel* level, DeviceContext** context);

}  // namespace kelv::gpu
