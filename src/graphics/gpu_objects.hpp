#pragma once
// How effects describe their draws, once, at Init: GpuObjects (shaders, input layout, buffers,
// topology), GpuState (depth, blend and rasterizer states and the four samplers), GpuBundle (both,
// made from a chained BundleOptions description) and ConstantBuffer<T>. Also the shared state
// presets every effect copies from.
//
//   INIT_HARD(_bundle.Create(BundleOptions()
//       .VertexShader("shaders/out/common", "VsQuad")
//       .PixelShader("shaders/out/intro.background", "PsBackground")
//       .DepthStencilDesc(depthDescDepthDisabled)));

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/object_handle.hpp"
#include "graphics/gpu.hpp"
#include "graphics/graphics_context.hpp"

namespace kelv {

// Vertex flags: each adds one input element (see ElementsFromVertexFlags for order and layout).
constexpr uint32_t VF_POS = 0x1;
constexpr uint32_t VF_POS2 = 0x2;
constexpr uint32_t VF_NORMAL = 0x10;
constexpr uint32_t VF_TEX2 = 0x80;
constexpr uint32_t VF_TEX3 = 0x100;
constexpr uint32_t VF_COLOR = 0x400;
constexpr uint32_t VF_COLOR_U32 = 0x800;
constexpr uint32_t VF_ORDER_TEX_COL = 0x10000;  // texture coordinates before colour

// An input element with semantic index 0, slot 0, offset 0, per vertex; LoadVertexShader assigns
// the real offsets and semantic indices.
InputElementDesc CD3D11_INPUT_ELEMENT_DESC(const char* semanticName, Format format);

// The input elements of a vertex-flag combination, offsets packed in order.
std::vector<InputElementDesc> ElementsFromVertexFlags(uint32_t flags);

// Byte size of a DXGI format as the input-layout code counts it (-1 for unknown formats).
int32_t FormatSizeInBytes(uint32_t format);

struct GpuObjects {
  PrimitiveTopology _topology = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
  ObjectHandle _vs;
  ObjectHandle _gs;
  ObjectHandle _ps;
  ObjectHandle _layout;
  ObjectHandle _vb;  // extra data: stride
  ObjectHandle _ib;  // extra data: index format
  uint32_t _vbSize = 0;
  uint32_t _ibSize = 0;
  uint32_t _vbElemSize = 0;
  Format _ibFormat = DXGI_FORMAT_UNKNOWN;
  int32_t _numVerts = 0;
  int32_t _numIndices = 0;

  bool LoadVertexShader(const std::string& filename, const std::string& entryPoint, uint32_t flags,
                        std::vector<InputElementDesc>* elements = nullptr);
  bool LoadPixelShader(const std::string& filename, const std::string& entryPoint);
  bool LoadGeometryShader(const std::string& filename, const std::string& entryPoint);
  bool CreateDynamicVb(uint32_t size, uint32_t stride);
  bool CreateDynamicIb(uint32_t size, Format format);
  bool CreateVertexBuffer(uint32_t size, uint32_t stride, const void* data = nullptr);
  bool CreateIndexBuffer(uint32_t size, Format format, const void* data = nullptr);
};

struct GpuState {
  ObjectHandle _depthStencilState;
  ObjectHandle _blendState;
  ObjectHandle _rasterizerState;
  ObjectHandle _samplers[4];  // point-clamp, linear-clamp, linear-wrap, linear-border

  bool Create(const DepthStencilDesc* ds, const BlendDesc* blend, const RasterizerDesc* raster);
};

// The description of a bundle, built with chained setters. A state description is used only when
// its setter was called; otherwise the state object is the default of its kind.
struct BundleOptions {
  enum class OptionFlag : uint32_t {
    DepthStencilDesc = 0x1,
    BlendDesc = 0x2,
    RasterizerDesc = 0x4,
    DynamicVb = 0x8,
    DynamicIb = 0x10,
    StaticVb = 0x20,
    StaticIb = 0x40,
  };
  struct Flags {
    uint32_t bits = 0;
    bool IsSet(OptionFlag flag) const { return bits & uint32_t(flag); }
    void Set(OptionFlag flag) { bits |= uint32_t(flag); }
  };

  BundleOptions();

  gpu::DepthStencilDesc depthStencilDesc;
  gpu::BlendDesc blendDesc;  // the default, with IndependentBlendEnable on
  gpu::RasterizerDesc rasterizerDesc;
  std::string vsShaderFile, gsShaderFile, psShaderFile;
  std::string vsEntry, gsEntry, psEntry;
  uint32_t vertexFlags = 0;
  std::vector<InputElementDesc> inputElements;
  PrimitiveTopology topology = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
  int32_t vbNumElems = 0, vbElemSize = 0, ibNumElems = 0, ibElemSize = 0;
  const void* staticVb = nullptr;
  const void* staticIb = nullptr;
  Flags flags;

  BundleOptions& VertexShader(const std::string& file, const std::string& entry);
  BundleOptions& GeometryShader(const std::string& file, const std::string& entry);
  BundleOptions& PixelShader(const std::string& file, const std::string& entry);
  BundleOptions& InputElement(const InputElementDesc& desc);
  BundleOptions& VertexFlags(uint32_t flags);
  BundleOptions& Topology(PrimitiveTopology t);
  BundleOptions& DynamicVb(int32_t numElems, int32_t elemSize);
  BundleOptions& StaticIb(const std::vector<uint32_t>& indices);  // must outlive Create
  BundleOptions& DepthStencilDesc(const gpu::DepthStencilDesc& d);
  BundleOptions& BlendDesc(const gpu::BlendDesc& b);
  BundleOptions& RasterizerDesc(const gpu::RasterizerDesc& r);
};

struct GpuBundle {
  GpuState state;
  GpuObjects objects;

  bool Create(const BundleOptions& options);
};

// Makes a constant buffer for a block of sizeof(T) bytes (extra data: that size).
ObjectHandle CreateConstantBufferObject(uint32_t size);
// Writes size bytes into a constant buffer with write-discard and binds it at slot of stage.
void SetConstantBufferObject(GraphicsContext* context, ObjectHandle buffer, const void* data, uint32_t size,
                             ShaderType stage, uint32_t slot);

// A block of shader constants: fill the fields, then Set it on each stage that reads it. T's layout
// is the shader's (HLSL packing: no field straddles a 16-byte boundary).
template <typename T>
struct ConstantBuffer {
  T _data{};
  ObjectHandle _buffer;

  bool Create() {
    _buffer = CreateConstantBufferObject(sizeof(T));
    return _buffer.IsValid();
  }
  void Set(GraphicsContext* context, ShaderType stage, uint32_t slot = 0) {
    SetConstantBufferObject(context, _buffer, &_data, sizeof(T), stage, slot);
  }
  T* operator->() { return &_data; }
  T& Data() { return _data; }
};

// The shared state presets, filled by InitDefaultDescs when the device is made.
extern gpu::RasterizerDesc rasterizeDescCullNone;
extern gpu::RasterizerDesc rasterizeDescCullFront;
extern gpu::DepthStencilDesc depthDescDepthDisabled;
extern gpu::DepthStencilDesc depthDescDepthWriteDisabled;
extern gpu::BlendDesc blendDescAlphaBlend;
extern gpu::BlendDesc blendDescBlendOneOne;
extern gpu::BlendDesc blendDescPreMultipliedAlpha;
extern gpu::BlendDesc blendDescWeightedBlend;
extern gpu::BlendDesc blendDescWeightedBlendResolve;
void InitDefaultDescs();

}  // namespace kelv
