#pragma once
// A GPU object is named by a 32-bit handle: bits 0-7 its type, bits 8-19 its index in the table of
// that type, bits 20-31 extra data (a vertex buffer's stride, an index buffer's DXGI format, a
// constant buffer's byte size). 0 names nothing and tests false.

#include <cstdint>

namespace kelv {

struct ObjectHandle {
  enum Type : uint32_t {
    Empty = 0,
    VertexBuffer = 2,
    IndexBuffer = 3,
    ConstantBufferObject = 4,
    Texture = 5,
    ResourceTexture = 6,
    RenderTarget = 7,
    DepthStencil = 8,
    InputLayout = 10,
    BlendState = 11,
    RasterizerState = 12,
    SamplerState = 13,
    DepthStencilState = 14,
    VertexShader = 16,
    GeometryShader = 17,
    PixelShader = 18,
    ComputeShader = 19,
    SwapChain = 23,
  };

  constexpr ObjectHandle() = default;
  constexpr ObjectHandle(Type type, uint32_t index, uint32_t data = 0)
      : _raw(uint32_t(type) | ((index & 0xFFF) << 8) | (data << 20)) {}

  constexpr Type GetType() const { return Type(_raw & 0xFF); }
  constexpr uint32_t Index() const { return (_raw >> 8) & 0xFFF; }
  constexpr uint32_t Data() const { return _raw >> 20; }
  constexpr uint32_t Raw() const { return _raw; }
  constexpr bool IsValid() const { return _raw != 0; }
  constexpr explicit operator bool() const { return _raw != 0; }
  constexpr bool operator==(const ObjectHandle&) const = default;

 private:
  uint32_t _raw = 0;
};

static_assert(sizeof(ObjectHandle) == 4);

}  // namespace kelv
