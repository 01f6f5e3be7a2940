/*
 * Turns descriptions of states, shaders and buffers into GPU objects that are held by handle.
 * BundleOptions gathers what one bundle wants, and GpuBundle::Create passes it to GpuState::Create
 * and to the loaders and buffer makers of GpuObjects. They all go through g_Graphics, which must
 * exist by then. Constant buffers take a path of their own: CreateConstantBufferObject makes one,
 * and SetConstantBufferObject refills and binds it in a single step.
 */
#include "graphics/gpu_objects.hpp"

#include "core/init_sequence.hpp"
#include "core/log.hpp"
#include "graphics/graphics.hpp"

namespace kelv {

// These descriptions hold plain defaults until InitDefaultDescs has run. BundleOptions copies a
// description when it is handed over, so a bundle described before that call would keep the
// defaults.
gpu::RasterizerDesc rasterizeDescCullNone;
gpu::RasterizerDesc rasterizeDescCullFront;
gpu::DepthStencilDesc depthDescDepthDisabled;
gpu::DepthStencilDesc depthDescDepthWriteDisabled;
gpu::BlendDesc blendDescAlphaBlend;
gpu::BlendDesc blendDescBlendOneOne;
gpu::BlendDesc blendDescPreMultipliedAlpha;
gpu::BlendDesc blendDescWeightedBlend;
gpu::BlendDesc blendDescWeightedBlendResolve;

namespace {

// Adding 15 and clearing the low four bits rounds up to a multiple of 16: 20 becomes 32, while 32
// stays 32.
uint32_t RoundUp16(uint32_t size) {
  return (size + 15) & ~15u;
}

void SetBlend(RenderTargetBlendDesc& target, Blend src, Blend dest, Blend srcAlpha, Blend destAlpha) {
  target.BlendEnable = true;
  target.SrcBlend = src;
  target.DestBlend = dest;
  target.BlendOp = D3D11_BLEND_OP_ADD;
  target.SrcBlendAlpha = srcAlpha;
  target.DestBlendAlpha = destAlpha;
  target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
}

}  // namespace

// Each description is reset before its fields are set, so a second call gives the same result as
// the first.
void InitDefaultDescs() {
  rasterizeDescCullNone = {};
  rasterizeDescCullNone.CullMode = D3D11_CULL_NONE;
  rasterizeDescCullFront = {};
  rasterizeDescCullFront.CullMode = D3D11_CULL_FRONT;

  depthDescDepthDisabled = {};
  depthDescDepthDisabled.DepthEnable = false;
  depthDescDepthWriteDisabled = {};
  // Turns off just the writes; the depth test keeps its default, so such geometry can still be
  // compared with what is already in the depth buffer.
  depthDescDepthWriteDisabled.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ZERO;

  blendDescAlphaBlend = {};
  // With independent blending on, Direct3D reads a separate entry for each target, so the settings
  // of entry 0 do not spread to the others.
  blendDescAlphaBlend.IndependentBlendEnable = true;
  // Colour becomes source * a + target * (1 - a): a source of 0.8 with alpha 0.25 over 0.4 gives
  // 0.2 + 0.3 = 0.5. The alpha written is the source's own.
  SetBlend(blendDescAlphaBlend.RenderTarget[0], D3D11_BLEND_SRC_ALPHA, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_ONE,
           D3D11_BLEND_ZERO);

  blendDescBlendOneOne = {};
  // Colours add up, while the target's alpha is replaced by the source's because its factor is
  // zero.
  SetBlend(blendDescBlendOneOne.RenderTarget[0], D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ZERO);

  blendDescPreMultipliedAlpha = {};
  // The source colour must already contain its alpha: 0.2 with alpha 0.25 over 0.4 gives 0.2 + 0.3
  // = 0.5, the same as 0.8 under the plain alpha blend.
  SetBlend(blendDescPreMultipliedAlpha.RenderTarget[0], D3D11_BLEND_ONE, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_ONE,
           D3D11_BLEND_INV_SRC_ALPHA);

  // Weighted blended transparency: colour times weight summed in target 0, revealage multiplied
  // down in target 1; the resolve composes the result over the opaque picture.
  blendDescWeightedBlend = {};
  // The two targets need different factors; without this flag, target 1 would be blended with
  // those of target 0.
  blendDescWeightedBlend.IndependentBlendEnable = true;
  SetBlend(blendDescWeightedBlend.RenderTarget[0], D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE, D3D11_BLEND_ONE);
  // The source's colour is ignored and the target is scaled by 1 - a, so two layers of alpha 0.5
  // turn a starting value of 1 into 0.25. The product does not depend on the order of the layers.
  SetBlend(blendDescWeightedBlend.RenderTarget[1], D3D11_BLEND_ZERO, D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_ZERO,
           D3D11_BLEND_INV_SRC_ALPHA);

  blendDescWeightedBlendResolve = {};
  // The factors are the reverse of the usual ones, so the shader's alpha says how much of the
  // background remains: 0.8 with alpha 0.25 over 0.4 gives 0.6 + 0.1 = 0.7.
  SetBlend(blendDescWeightedBlendResolve.RenderTarget[0], D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_SRC_ALPHA,
           D3D11_BLEND_INV_SRC_ALPHA, D3D11_BLEND_DEST_ALPHA);
  // Mask 7 lets red, green and blue through (1 + 2 + 4), so the target's alpha stays as it was,
  // whatever the alpha factors above produce.
  blendDescWeightedBlendResolve.RenderTarget[0].RenderTargetWriteMask = 7;
}

InputElementDesc CD3D11_INPUT_ELEMENT_DESC(const char* semanticName, Format format) {
  InputElementDesc desc;
  desc.SemanticName = semanticName;
  desc.Format = format;
  return desc;
}

// Works on the raw DXGI_FORMAT numbers, so the ranges depend on the order of that enumeration:
// R32G32_FLOAT is 16 and gives 8. For block-compressed formats, from 70 to 84, the result is the
// size of a 4x4 block and not of one texel. Zero and numbers above 88 give -1.
int32_t FormatSizeInBytes(uint32_t f) {
  if (f == 0 || f > 88) return -1;
  if ((f >= 1 && f <= 4) || (f >= 73 && f <= 78) || (f >= 82 && f <= 84)) return 16;
  if (f >= 5 && f <= 8) return 12;
  if ((f >= 9 && f <= 22) || f == 66 || (f >= 70 && f <= 72) || (f >= 79 && f <= 81)) return 8;
  if ((f >= 48 && f <= 59) || f == 85 || f == 86) return 2;
  if (f >= 60 && f <= 65) return 1;
  return 4;
}

// Builds an input layout whose offsets must match the caller's vertex struct byte for byte. VF_POS
// | VF_COLOR gives POSITION at 0 and COLOR at 12, 28 bytes in all, which is the layout of PosCol.
std::vector<InputElementDesc> ElementsFromVertexFlags(uint32_t flags) {
  struct Element {
    uint32_t flag;
    const char* semantic;
    Format format;
    uint32_t size;
  };
  constexpr Element POSITION3 = {VF_POS, "POSITION", DXGI_FORMAT_R32G32B32_FLOAT, 12};
  constexpr Element POSITION2 = {VF_POS2, "POSITION", DXGI_FORMAT_R32G32_FLOAT, 8};
  constexpr Element NORMAL = {VF_NORMAL, "NORMAL", DXGI_FORMAT_R32G32B32_FLOAT, 12};
  constexpr Element TEX2 = {VF_TEX2, "TEXCOORD", DXGI_FORMAT_R32G32_FLOAT, 8};
  constexpr Element TEX3 = {VF_TEX3, "TEXCOORD", DXGI_FORMAT_R32G32B32_FLOAT, 12};
  constexpr Element COLOR = {VF_COLOR, "COLOR", DXGI_FORMAT_R32G32B32A32_FLOAT, 16};
  constexpr Element COLOR_U32 = {VF_COLOR_U32, "COLOR", DXGI_FORMAT_R8G8B8A8_UNORM, 4};
  // Chooses whether texture coordinates come before or after the colour. With VF_POS, VF_COLOR and
  // VF_TEX2, the colour is at 12 and the coordinate at 28; with this flag added, the coordinate is
  // at 12 and the colour at 20.
  const bool texFirst = flags & VF_ORDER_TEX_COL;
  const Element order[] = {NORMAL,
                           texFirst ? TEX2 : COLOR,
                           texFirst ? TEX3 : COLOR_U32,
                           texFirst ? COLOR : TEX2,
                           texFirst ? COLOR_U32 : TEX3};

  std::vector<InputElementDesc> elements;
  // Both positions sit at offset 0; the others follow in order.
  uint32_t offset = 12 * ((flags & VF_POS) != 0) + 8 * ((flags & VF_POS2) != 0);
  for (const Element& p : {POSITION3, POSITION2}) {
    if (flags & p.flag) elements.push_back(CD3D11_INPUT_ELEMENT_DESC(p.semantic, p.format));
  }
  for (const Element& e : order) {
    if (!(flags & e.flag)) continue;
    InputElementDesc desc = CD3D11_INPUT_ELEMENT_DESC(e.semantic, e.format);
    // The offset moves on only for elements that are present, so a skipped one leaves no gap.
    desc.AlignedByteOffset = offset;
    offset += e.size;
    elements.push_back(desc);
  }
  return elements;
}

// ------------------------------------------------------------------------------------------------

bool GpuObjects::LoadVertexShader(const std::string& filename, const std::string& entryPoint, uint32_t flags,
                                  std::vector<InputElementDesc>* elements) {
  EnterScope();
  // Flags take priority over an element list. With neither, no layout is asked for, which suits
  // shaders that build their vertices without a vertex buffer.
  if (flags != 0) {
    const std::vector<InputElementDesc> desc = ElementsFromVertexFlags(flags);
    INIT_SOFT_ASSIGN(_vs, g_Graphics->LoadVertexShaderFromFile(filename, entryPoint, &_layout, &desc));
  } else if (elements) {
    // Offsets pack the elements in order; repeated semantics count up their index.
    uint32_t offset = 0;
    for (size_t i = 0; i < elements->size(); ++i) {
      // A reference, so offsets and indices are written into the caller's own vector and any
      // values set there before are lost.
      InputElementDesc& e = (*elements)[i];
      e.AlignedByteOffset = offset;
      offset += uint32_t(FormatSizeInBytes(e.Format));
      e.SemanticIndex = 0;
      for (size_t j = 0; j < i; ++j) {
        // The index is the number of earlier elements with the same name, so two TEXCOORD entries
        // become 0 and 1. The names are compared as text, not by pointer.
        if (std::strcmp((*elements)[j].SemanticName, e.SemanticName) == 0) ++e.SemanticIndex;
      }
    }
    INIT_SOFT_ASSIGN(_vs, g_Graphics->LoadVertexShaderFromFile(filename, entryPoint, &_layout, elements));
  } else {
    INIT_SOFT_ASSIGN(_vs, g_Graphics->LoadVertexShaderFromFile(filename, entryPoint, nullptr, nullptr));
  }
  return LeaveScope();
}

bool GpuObjects::LoadPixelShader(const std::string& filename, const std::string& entryPoint) {
  _ps = g_Graphics->LoadPixelShaderFromFile(filename, entryPoint);
  return _ps.IsValid();
}

bool GpuObjects::LoadGeometryShader(const std::string& filename, const std::string& entryPoint) {
  _gs = g_Graphics->LoadGeometryShaderFromFile(filename, entryPoint);
  return _gs.IsValid();
}

namespace {

BufferDesc MakeBufferDesc(uint32_t size, Usage usage, uint32_t bind) {
  BufferDesc desc;
  // Direct3D 11 requires the size of a constant buffer to be a multiple of 16; a BlurParams of 12
  // bytes therefore gets a buffer of 16.
  desc.ByteWidth = RoundUp16(size);
  desc.Usage = usage;
  desc.BindFlags = bind;
  // Dynamic buffers are filled by mapping, which needs CPU write access; Direct3D does not accept
  // that flag together with default usage.
  desc.CPUAccessFlags = usage == D3D11_USAGE_DYNAMIC ? uint32_t(D3D11_CPU_ACCESS_WRITE) : 0u;
  return desc;
}

uint32_t IndexSize(Format format) {
  return format == DXGI_FORMAT_R16_UINT ? 2 : 4;
}

}  // namespace

bool GpuObjects::CreateDynamicVb(uint32_t size, uint32_t stride) {
  _vbSize = size;
  _vbElemSize = stride;
  // A stride of zero gives no vertices instead of a division by zero. Otherwise a remainder is
  // dropped, so size should be a multiple of stride.
  _numVerts = stride ? int32_t(size / stride) : 0;
  _vb = g_Graphics->CreateBuffer(ObjectHandle::VertexBuffer,
                                 MakeBufferDesc(size, D3D11_USAGE_DYNAMIC, D3D11_BIND_VERTEX_BUFFER), nullptr, stride);
  return _vb.IsValid();
}

bool GpuObjects::CreateDynamicIb(uint32_t size, Format) {
  // Dynamic index lists are always 32-bit, whatever the caller names.
  _ibSize = size;
  _ibFormat = DXGI_FORMAT_R32_UINT;
  _numIndices = int32_t(size / 4);
  _ib = g_Graphics->CreateBuffer(ObjectHandle::IndexBuffer,
                                 MakeBufferDesc(size, D3D11_USAGE_DYNAMIC, D3D11_BIND_INDEX_BUFFER), nullptr,
                                 DXGI_FORMAT_R32_UINT);
  return _ib.IsValid();
}

bool GpuObjects::CreateVertexBuffer(uint32_t size, uint32_t stride, const void* data) {
  _vbSize = size;
  _vbElemSize = stride;
  _numVerts = stride ? int32_t(size / stride) : 0;
  _vb = g_Graphics->CreateBuffer(ObjectHandle::VertexBuffer,
                                 MakeBufferDesc(size, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER), data, stride);
  return _vb.IsValid();
}

bool GpuObjects::CreateIndexBuffer(uint32_t size, Format format, const void* data) {
  _ibSize = size;
  _ibFormat = format;
  // 12 bytes are 6 indices in R16_UINT, and 3 in any other format, since IndexSize treats
  // everything else as 32-bit.
  _numIndices = int32_t(size / IndexSize(format));
  _ib = g_Graphics->CreateBuffer(ObjectHandle::IndexBuffer,
                                 MakeBufferDesc(size, D3D11_USAGE_DEFAULT, D3D11_BIND_INDEX_BUFFER), data, format);
  return _ib.IsValid();
}

// ------------------------------------------------------------------------------------------------

bool GpuState::Create(const DepthStencilDesc* ds, const BlendDesc* blend, const RasterizerDesc* raster) {
  // A null pointer stands for the default description. All the objects are requested before any is
  // checked, so a failure in one does not keep the others from being made.
  _depthStencilState = g_Graphics->CreateDepthStencilState(ds ? *ds : DepthStencilDesc{});
  _blendState = g_Graphics->CreateBlendState(blend ? *blend : BlendDesc{});
  _rasterizerState = g_Graphics->CreateRasterizerState(raster ? *raster : RasterizerDesc{});

  SamplerDesc linearClamp;
  SamplerDesc linearWrap;
  // Only U and V are changed; W keeps its default, which matters for volume textures alone.
  linearWrap.AddressU = linearWrap.AddressV = D3D11_TEXTURE_ADDRESS_WRAP;
  SamplerDesc linearBorder;
  linearBorder.AddressU = linearBorder.AddressV = D3D11_TEXTURE_ADDRESS_BORDER;
  SamplerDesc pointClamp;
  pointClamp.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
  // The order is part of the interface: 0 is point clamp, 1 linear clamp, 2 linear wrap and 3
  // linear border. Code that picks a sampler by position depends on it.
  _samplers[0] = g_Graphics->CreateSamplerState(pointClamp);
  _samplers[1] = g_Graphics->CreateSamplerState(linearClamp);
  _samplers[2] = g_Graphics->CreateSamplerState(linearWrap);
  _samplers[3] = g_Graphics->CreateSamplerState(linearBorder);

  bool ok = _depthStencilState && _blendState && _rasterizerState;
  for (ObjectHandle sampler : _samplers) ok = ok && sampler;
  return ok;
}

// ------------------------------------------------------------------------------------------------

BundleOptions::BundleOptions() {
  blendDesc.IndependentBlendEnable = true;
}

// Setters return the object itself so that calls can be chained. The entry name doubles as the
// switch for a shader stage: GpuBundle::Create loads the stage only if that name is not empty.
BundleOptions& BundleOptions::VertexShader(const std::string& file, const std::string& entry) {
  vsShaderFile = file, vsEntry = entry;
  return *this;
}
BundleOptions& BundleOptions::GeometryShader(const std::string& file, const std::string& entry) {
  gsShaderFile = file, gsEntry = entry;
  return *this;
}
BundleOptions& BundleOptions::PixelShader(const std::string& file, const std::string& entry) {
  psShaderFile = file, psEntry = entry;
  return *this;
}
BundleOptions& BundleOptions::InputElement(const InputElementDesc& desc) {
  inputElements.push_back(desc);
  return *this;
}
BundleOptions& BundleOptions::VertexFlags(uint32_t f) {
  vertexFlags = f;
  return *this;
}
BundleOptions& BundleOptions::Topology(PrimitiveTopology t) {
  topology = t;
  return *this;
}
BundleOptions& BundleOptions::DynamicVb(int32_t numElems, int32_t elemSize) {
  vbNumElems = numElems, vbElemSize = elemSize;
  // Create looks at the flag and not at the numbers, so setting the count and size without it
  // would make no buffer.
  flags.Set(OptionFlag::DynamicVb);
  return *this;
}
BundleOptions& BundleOptions::StaticIb(const std::vector<uint32_t>& indices) {
  // Only a pointer to the indices is kept, so the vector must stay alive and unchanged until
  // GpuBundle::Create has run. A temporary works only if Create is called within the same full
  // expression.
  ibNumElems = int32_t(indices.size()), ibElemSize = 4, staticIb = indices.data();
  flags.Set(OptionFlag::StaticIb);
  return *this;
}
BundleOptions& BundleOptions::DepthStencilDesc(const gpu::DepthStencilDesc& d) {
  // The description is copied, so the caller may change or drop its own afterwards. Without the
  // flag, Create passes null and the default applies.
  depthStencilDesc = d;
  flags.Set(OptionFlag::DepthStencilDesc);
  return *this;
}
BundleOptions& BundleOptions::BlendDesc(const gpu::BlendDesc& b) {
  blendDesc = b;
  flags.Set(OptionFlag::BlendDesc);
  return *this;
}
BundleOptions& BundleOptions::RasterizerDesc(const gpu::RasterizerDesc& r) {
  rasterizerDesc = r;
  flags.Set(OptionFlag::RasterizerDesc);
  return *this;
}

// Makes the states, then the shaders, then the buffers, leaving out whatever the options do not
// ask for. A bundle without a pixel shader is valid; FullscreenEffect's _defaultBundle is one.
bool GpuBundle::Create(const BundleOptions& options) {
  EnterScope();
  const BundleOptions::Flags flags = options.flags;
  INIT_HARD(state.Create(
      flags.IsSet(BundleOptions::OptionFlag::DepthStencilDesc) ? &options.depthStencilDesc : nullptr,
      flags.IsSet(BundleOptions::OptionFlag::BlendDesc) ? &options.blendDesc : nullptr,
      flags.IsSet(BundleOptions::OptionFlag::RasterizerDesc) ? &options.rasterizerDesc : nullptr));
  objects._topology = options.topology;

  if (!options.vsEntry.empty()) {
    // LoadVertexShader writes offsets and semantic indices into the list it gets, so it works on a
    // copy and the const options stay as they were.
    std::vector<InputElementDesc> inputElements = options.inputElements;
    INIT_HARD_MSG(objects.LoadVertexShader(
                      options.vsShaderFile,
                      options.vsEntry,
                      options.vertexFlags,
                      inputElements.empty() ? nullptr : &inputElements),
                  "Error loading vertex shader: " << options.vsShaderFile << ":" << options.vsEntry);
  }
  if (!options.psEntry.empty()) {
    INIT_HARD(objects.LoadPixelShader(options.psShaderFile, options.psEntry));
  }
  if (!options.gsEntry.empty()) {
    INIT_HARD(objects.LoadGeometryShader(options.gsShaderFile, options.gsEntry));
  }
  if (flags.IsSet(BundleOptions::OptionFlag::DynamicVb)) {
    // The byte size is the product of count and element size, and CreateDynamicVb divides it back:
    // 6 vertices of 24 bytes are 144 bytes and again 6 vertices.
    INIT_HARD(objects.CreateDynamicVb(options.vbNumElems * options.vbElemSize, options.vbElemSize));
  }
  if (flags.IsSet(BundleOptions::OptionFlag::DynamicIb)) {
    INIT_HARD(objects.CreateDynamicIb(options.ibNumElems * options.ibElemSize, DXGI_FORMAT_R32_UINT));
  }
  // There is one vertex buffer handle per bundle, so the dynamic and static options exclude each
  // other; with both flags set, this later one would replace the handle.
  if (flags.IsSet(BundleOptions::OptionFlag::StaticVb)) {
    INIT_HARD(objects.CreateVertexBuffer(
        options.vbNumElems * options.vbElemSize,
        options.vbElemSize,
        options.staticVb));
  }
  if (flags.IsSet(BundleOptions::OptionFlag::StaticIb)) {
    // The format is derived from the element size, and StaticIb sets that to 4, so lists given
    // through it are 32-bit.
    INIT_HARD(objects.CreateIndexBuffer(options.ibNumElems * options.ibElemSize, options.ibElemSize == 2 ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT, options.staticIb));
  }
  return LeaveScope();
}

// ------------------------------------------------------------------------------------------------

ObjectHandle CreateConstantBufferObject(uint32_t size) {
  // The description gets the rounded size, while the last argument keeps the exact size of the
  // block.
  return g_Graphics->CreateBuffer(ObjectHandle::ConstantBufferObject,
                                  MakeBufferDesc(size, D3D11_USAGE_DYNAMIC, D3D11_BIND_CONSTANT_BUFFER), nullptr, size);
}

// Uploads the block and binds it to one stage. Mapping with discard hands out fresh memory, so
// draws already issued keep the values they were given, but the whole block has to be copied every
// time. The size is that of the data and not the rounded buffer size, which keeps the copy within
// the source.
void SetConstantBufferObject(GraphicsContext* context, ObjectHandle handle, const void* data, uint32_t size,
                             ShaderType stage, uint32_t slot) {
  DeviceContext* dc = context->_context;
  Buffer* buffer = g_Graphics->GetBuffer(handle);
  MappedSubresource mapped;
  // If there is no buffer, the upload is skipped and the call below binds null, which empties the
  // slot.
  if (buffer && dc->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)) {
    std::memcpy(mapped.pData, data, size);
    dc->Unmap(buffer, 0);
  }
  // Slots are counted separately for each stage, so a block needed by both the vertex and the
  // pixel shader takes one call for each.
  switch (stage) {
    case Vertex: dc->VSSetConstantBuffers(slot, 1, &buffer); break;
    case Pixel: dc->PSSetConstantBuffers(slot, 1, &buffer); break;
    case Geometry: dc->GSSetConstantBuffers(slot, 1, &buffer); break;
    case Compute: dc->CSSetConstantBuffers(slot, 1, &buffer); break;
  }
}

}  // namespace kelv
