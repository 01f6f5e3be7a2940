#pragma once
// The per-frame face of the GPU: binds render targets (with optional clears and a matching
// viewport), shader resources, unordered-access views, samplers and bundles by handle, and maps
// buffers and textures for writing. Draws, dispatches and constant buffers go straight to the
// immediate context, `_context`.

#include <cstdint>

#include "core/object_handle.hpp"
#include "graphics/gpu.hpp"

namespace kelv {

struct GpuObjects;
struct GpuState;
struct GpuBundle;

// Shader stage selector of the binding calls; any other value binds nothing.
enum ShaderType : uint32_t { Vertex = 1, Pixel = 2, Geometry = 4, Compute = 8 };

class GraphicsContext {
 public:
  explicit GraphicsContext(DeviceContext* context) : _context(context) {}

  DeviceContext* _context;  // the immediate context

  void SetRenderTarget(ObjectHandle rt, ObjectHandle ds, const float* clearColor = nullptr);
  void SetRenderTargets(const ObjectHandle* rts, uint32_t count, ObjectHandle ds,
                        const float* const* clearColors = nullptr);
  void SetSwapChain(ObjectHandle sc, const float* clearColor = nullptr);

  void SetShaderResource(ObjectHandle handle, ShaderType stage);
  void SetShaderResources(const ObjectHandle* handles, uint32_t count, ShaderType stage);
  void SetUnorderedAccessView(ObjectHandle handle);
  void SetSamplers(const ObjectHandle* handles, ShaderType stage);  // four handles, slots 0-3

  void SetGpuObjects(const GpuObjects& objects);
  void SetGpuState(const GpuState& state);
  void SetBundle(const GpuBundle& bundle);

  HResult Map(ObjectHandle handle, MapType type, MappedSubresource* mapped);
  void* MapWriteDiscard(ObjectHandle handle);
  void Unmap(ObjectHandle handle);
};

}  // namespace kelv
