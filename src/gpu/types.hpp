#pragma once
// The values the GPU layer speaks in: call results, formats, and the plain description records of
// buffers, textures, views, input layouts, state objects and viewports.
//
// The layer stands in for Direct3D 11 and DXGI, so the constant names and the numbers behind them are
// Direct3D's (DXGI_FORMAT_R32_UINT is 42 wherever a handle or a file carries it), and the description
// fields keep Direct3D's names. A value-initialised description (`BlendDesc{}`) is the Direct3D
// default of its kind, so callers change only the fields they care about.

#include <cstddef>
#include <cstdint>

namespace kelv::gpu {

// ----------------------------------------------------------------------------------------------
// Call results: negative codes fail. A result tests true on success, so start-up checks can take a
// creation call as it stands: INIT_SOFT(_device->CreatePixelShader(...)).
struct HResult {
  int32_t code = 0;
  constexpr explicit operator bool() const { return code >= 0; }
};
constexpr bool Failed(HResult r) { return r.code < 0; }
constexpr HResult S_OK{0};
constexpr HResult E_FAIL{int32_t(0x80004005u)};
constexpr HResult E_INVALIDARG{int32_t(0x80070057u)};
constexpr HResult E_OUTOFMEMORY{int32_t(0x8007000Eu)};

enum FeatureLevel : uint32_t {
  D3D_FEATURE_LEVEL_9_3 = 0x9300,
  D3D_FEATURE_LEVEL_11_0 = 0xB000,
};

// ----------------------------------------------------------------------------------------------
// Formats, numbered as DXGI numbers them. Only the ones this program uses are supported.
enum Format : uint32_t {
  DXGI_FORMAT_UNKNOWN = 0,
  DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
  DXGI_FORMAT_R32G32B32_FLOAT = 6,
  DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
  DXGI_FORMAT_R32G32_FLOAT = 16,
  DXGI_FORMAT_R11G11B10_FLOAT = 26,
  DXGI_FORMAT_R8G8B8A8_UNORM = 28,
  DXGI_FORMAT_R32_FLOAT = 41,
  DXGI_FORMAT_R32_UINT = 42,
  DXGI_FORMAT_R24G8_TYPELESS = 44,
  DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
  DXGI_FORMAT_R24_UNORM_X8_TYPELESS = 46,
  DXGI_FORMAT_R16_FLOAT = 54,
  DXGI_FORMAT_R16_UINT = 57,
  DXGI_FORMAT_R8_UNORM = 61,
};

// Bytes per element (pixel, vertex attribute or index) of a supported format; 0 for others.
uint32_t FormatByteSize(Format format);

// ----------------------------------------------------------------------------------------------
// Resource creation.
enum Usage : uint32_t {
  D3D11_USAGE_DEFAULT = 0,
  D3D11_USAGE_IMMUTABLE = 1,
  D3D11_USAGE_DYNAMIC = 2,
};

enum BindFlag : uint32_t {
  D3D11_BIND_VERTEX_BUFFER = 0x1,
  D3D11_BIND_INDEX_BUFFER = 0x2,
  D3D11_BIND_CONSTANT_BUFFER = 0x4,
  D3D11_BIND_SHADER_RESOURCE = 0x8,
  D3D11_BIND_RENDER_TARGET = 0x20,
  D3D11_BIND_DEPTH_STENCIL = 0x40,
  D3D11_BIND_UNORDERED_ACCESS = 0x80,
};

enum CpuAccessFlag : uint32_t {
  D3D11_CPU_ACCESS_WRITE = 0x10000,
};

enum ResourceMiscFlag : uint32_t {
  D3D11_RESOURCE_MISC_GENERATE_MIPS = 0x1,
};

struct BufferDesc {
  uint32_t ByteWidth = 0;
  uint32_t Usage = D3D11_USAGE_DEFAULT;
  uint32_t BindFlags = 0;
  uint32_t CPUAccessFlags = 0;
  uint32_t MiscFlags = 0;
  uint32_t StructureByteStride = 0;
};

struct SampleDesc {
  uint32_t Count = 1;
  uint32_t Quality = 0;
};

struct Texture2DDesc {
  uint32_t Width = 0;
  uint32_t Height = 0;
  uint32_t MipLevels = 1;  // 0: the full chain down to 1x1
  uint32_t ArraySize = 1;
  gpu::Format Format = DXGI_FORMAT_UNKNOWN;
  gpu::SampleDesc SampleDesc;
  uint32_t Usage = D3D11_USAGE_DEFAULT;
  uint32_t BindFlags = 0;
  uint32_t CPUAccessFlags = 0;
  uint32_t MiscFlags = 0;
};

// Initial contents: one record per mip level for textures (row 0 is the top row), one for buffers.
struct SubresourceData {
  const void* pSysMem = nullptr;
  uint32_t SysMemPitch = 0;  // bytes from one row to the next; 0 means tightly packed
  uint32_t SysMemSlicePitch = 0;
};

// ----------------------------------------------------------------------------------------------
// Views. Only 2-D views of whole textures exist here; the dimension fields are kept so descriptions
// read as written elsewhere.
enum ViewDimension : uint32_t {
  D3D11_SRV_DIMENSION_TEXTURE2D = 4,
  D3D11_RTV_DIMENSION_TEXTURE2D = 4,
  D3D11_RTV_DIMENSION_TEXTURE2DMS = 6,
  D3D11_UAV_DIMENSION_TEXTURE2D = 4,
  D3D11_DSV_DIMENSION_TEXTURE2D = 3,
};

struct ShaderResourceViewDesc {
  gpu::Format Format = DXGI_FORMAT_UNKNOWN;  // UNKNOWN: the texture's own format
  uint32_t ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
  struct {
    uint32_t MostDetailedMip = 0;
    uint32_t MipLevels = uint32_t(-1);  // -1: every level from MostDetailedMip down
  } Texture2D;
};

struct RenderTargetViewDesc {
  gpu::Format Format = DXGI_FORMAT_UNKNOWN;
  uint32_t ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
  struct {
    uint32_t MipSlice = 0;
  } Texture2D;
};

struct UnorderedAccessViewDesc {
  gpu::Format Format = DXGI_FORMAT_UNKNOWN;
  uint32_t ViewDimension = D3D11_UAV_DIMENSION_TEXTURE2D;
  struct {
    uint32_t MipSlice = 0;
  } Texture2D;
};

struct DepthStencilViewDesc {
  gpu::Format Format = DXGI_FORMAT_UNKNOWN;
  uint32_t ViewDimension = D3D11_DSV_DIMENSION_TEXTURE2D;
  uint32_t Flags = 0;
  struct {
    uint32_t MipSlice = 0;
  } Texture2D;
};

// ----------------------------------------------------------------------------------------------
// Input layouts.
enum InputClassification : uint32_t {
  D3D11_INPUT_PER_VERTEX_DATA = 0,
  D3D11_INPUT_PER_INSTANCE_DATA = 1,
};

constexpr uint32_t D3D11_APPEND_ALIGNED_ELEMENT = 0xFFFFFFFF;

struct InputElementDesc {
  const char* SemanticName = nullptr;
  uint32_t SemanticIndex = 0;
  gpu::Format Format = DXGI_FORMAT_UNKNOWN;
  uint32_t InputSlot = 0;
  uint32_t AlignedByteOffset = 0;
  uint32_t InputSlotClass = D3D11_INPUT_PER_VERTEX_DATA;
  uint32_t InstanceDataStepRate = 0;
};

enum PrimitiveTopology : uint32_t {
  D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
  D3D11_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
  D3D11_PRIMITIVE_TOPOLOGY_LINELIST = 2,
  D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
  D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
  D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
};

// ----------------------------------------------------------------------------------------------
// State objects.
enum Blend : uint32_t {
  D3D11_BLEND_ZERO = 1,
  D3D11_BLEND_ONE = 2,
  D3D11_BLEND_SRC_COLOR = 3,
  D3D11_BLEND_INV_SRC_COLOR = 4,
  D3D11_BLEND_SRC_ALPHA = 5,
  D3D11_BLEND_INV_SRC_ALPHA = 6,
  D3D11_BLEND_DEST_ALPHA = 7,
  D3D11_BLEND_INV_DEST_ALPHA = 8,
  D3D11_BLEND_DEST_COLOR = 9,
  D3D11_BLEND_INV_DEST_COLOR = 10,
  D3D11_BLEND_SRC_ALPHA_SAT = 11,
  D3D11_BLEND_BLEND_FACTOR = 14,
  D3D11_BLEND_INV_BLEND_FACTOR = 15,
};

enum BlendOp : uint32_t {
  D3D11_BLEND_OP_ADD = 1,
  D3D11_BLEND_OP_SUBTRACT = 2,
  D3D11_BLEND_OP_REV_SUBTRACT = 3,
  D3D11_BLEND_OP_MIN = 4,
  D3D11_BLEND_OP_MAX = 5,
};

enum ColorWriteEnable : uint8_t {
  D3D11_COLOR_WRITE_ENABLE_RED = 1,
  D3D11_COLOR_WRITE_ENABLE_GREEN = 2,
  D3D11_COLOR_WRITE_ENABLE_BLUE = 4,
  D3D11_COLOR_WRITE_ENABLE_ALPHA = 8,
  D3D11_COLOR_WRITE_ENABLE_ALL = 15,
};

constexpr uint32_t MAX_RENDER_TARGETS = 8;

struct RenderTargetBlendDesc {
  bool BlendEnable = false;
  gpu::Blend SrcBlend = D3D11_BLEND_ONE;
  gpu::Blend DestBlend = D3D11_BLEND_ZERO;
  gpu::BlendOp BlendOp = D3D11_BLEND_OP_ADD;
  gpu::Blend SrcBlendAlpha = D3D11_BLEND_ONE;
  gpu::Blend DestBlendAlpha = D3D11_BLEND_ZERO;
  gpu::BlendOp BlendOpAlpha = D3D11_BLEND_OP_ADD;
  uint8_t RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
};

// Without IndependentBlendEnable every target blends as target 0 says.
struct BlendDesc {
  bool AlphaToCoverageEnable = false;
  bool IndependentBlendEnable = false;
  RenderTargetBlendDesc RenderTarget[MAX_RENDER_TARGETS];
};

enum FillMode : uint32_t {
  D3D11_FILL_WIREFRAME = 2,
  D3D11_FILL_SOLID = 3,
};

enum CullMode : uint32_t {
  D3D11_CULL_NONE = 1,
  D3D11_CULL_FRONT = 2,
  D3D11_CULL_BACK = 3,
};

// Front faces wind clockwise on screen unless FrontCounterClockwise is set.
struct RasterizerDesc {
  gpu::FillMode FillMode = D3D11_FILL_SOLID;
  gpu::CullMode CullMode = D3D11_CULL_BACK;
  bool FrontCounterClockwise = false;
  int32_t DepthBias = 0;
  float SlopeScaledDepthBias = 0.0f;
  bool DepthClipEnable = true;
  bool ScissorEnable = false;  // draws keep to the scissor rectangles (RSSetScissorRects)
};

enum ComparisonFunc : uint32_t {
  D3D11_COMPARISON_NEVER = 1,
  D3D11_COMPARISON_LESS = 2,
  D3D11_COMPARISON_EQUAL = 3,
  D3D11_COMPARISON_LESS_EQUAL = 4,
  D3D11_COMPARISON_GREATER = 5,
  D3D11_COMPARISON_NOT_EQUAL = 6,
  D3D11_COMPARISON_GREATER_EQUAL = 7,
  D3D11_COMPARISON_ALWAYS = 8,
};

enum DepthWriteMask : uint32_t {
  D3D11_DEPTH_WRITE_MASK_ZERO = 0,
  D3D11_DEPTH_WRITE_MASK_ALL = 1,
};

// The stencil test is not used by this program and is always off.
struct DepthStencilDesc {
  bool DepthEnable = true;
  gpu::DepthWriteMask DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
  ComparisonFunc DepthFunc = D3D11_COMPARISON_LESS;
};

enum Filter : uint32_t {
  D3D11_FILTER_MIN_MAG_MIP_POINT = 0x00,
  D3D11_FILTER_MIN_MAG_POINT_MIP_LINEAR = 0x01,
  D3D11_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT = 0x04,
  D3D11_FILTER_MIN_POINT_MAG_MIP_LINEAR = 0x05,
  D3D11_FILTER_MIN_LINEAR_MAG_MIP_POINT = 0x10,
  D3D11_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR = 0x11,
  D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT = 0x14,
  D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
  D3D11_FILTER_ANISOTROPIC = 0x55,
};

enum TextureAddressMode : uint32_t {
  D3D11_TEXTURE_ADDRESS_WRAP = 1,
  D3D11_TEXTURE_ADDRESS_MIRROR = 2,
  D3D11_TEXTURE_ADDRESS_CLAMP = 3,
  D3D11_TEXTURE_ADDRESS_BORDER = 4,
  D3D11_TEXTURE_ADDRESS_MIRROR_ONCE = 5,
};

constexpr float D3D11_FLOAT32_MAX = 3.402823466e+38f;

// AddressW is accepted for completeness; 2-D textures never read it.
struct SamplerDesc {
  gpu::Filter Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
  TextureAddressMode AddressU = D3D11_TEXTURE_ADDRESS_CLAMP;
  TextureAddressMode AddressV = D3D11_TEXTURE_ADDRESS_CLAMP;
  TextureAddressMode AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
  float MipLODBias = 0.0f;
  uint32_t MaxAnisotropy = 1;
  gpu::ComparisonFunc ComparisonFunc = D3D11_COMPARISON_NEVER;
  float BorderColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float MinLOD = -D3D11_FLOAT32_MAX;
  float MaxLOD = D3D11_FLOAT32_MAX;
};

// ----------------------------------------------------------------------------------------------
// Per-frame records.
// A rectangle in pixels of the target, from its top-left corner; right and bottom are past the edge.
struct ScissorRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const ScissorRect&) const = default;
};

struct Viewport {
  float TopLeftX = 0.0f;
  float TopLeftY = 0.0f;  // from the top edge of the target
  float Width = 0.0f;
  float Height = 0.0f;
  float MinDepth = 0.0f;
  float MaxDepth = 1.0f;
  bool operator==(const Viewport&) const = default;
};

enum MapType : uint32_t {
  D3D11_MAP_WRITE = 2,
  D3D11_MAP_WRITE_DISCARD = 4,
  D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

struct MappedSubresource {
  void* pData = nullptr;
  uint32_t RowPitch = 0;
  uint32_t DepthPitch = 0;
};

enum ClearFlag : uint32_t {
  D3D11_CLEAR_DEPTH = 0x1,
  D3D11_CLEAR_STENCIL = 0x2,
};

}  // namespace kelv::gpu
