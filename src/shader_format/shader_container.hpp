#pragma once
// The compiled-shader container: what tools/shaderc writes into "shaders/out/<stem>_<Entry>.?so" and
// what the device's Create*Shader calls read. It carries one stage's GLSL 4.50 text together with
// what Direct3D would have known from the bytecode: the vertex input signature and where each
// register slot of the HLSL source ended up among OpenGL's binding points.
//
// Binding points: OpenGL's are shared between stages, Direct3D's slots are per stage, so each stage
// gets its own range. Constant block bN of stage S sits at uniform-buffer binding S*16+N; the k-th
// combined texture-sampler of stage S at texture unit S*16+k; unordered-access slot uN at image unit N.
//
// Byte layout (little endian): "OVSH", u32 version, u32 stage, u32 input count, inputs, u32 binding
// count, bindings, u32 GLSL length, GLSL bytes. An input is u32 name length, name bytes, u32 semantic
// index, u32 location. A binding is u32 kind, u32 register slot, u32 sampler slot, u32 GL binding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv::gpu {

enum class ShaderStage : uint32_t { Vertex = 0, Pixel = 1, Geometry = 2, Compute = 3 };

constexpr uint32_t SHADER_CONTAINER_VERSION = 1;
constexpr uint32_t BINDINGS_PER_STAGE = 16;

// One vertex-shader input: the HLSL semantic ("POSITION", 0) and the GLSL location it was given.
struct ShaderInput {
  std::string semantic;
  uint32_t semanticIndex = 0;
  uint32_t location = 0;
};

enum class BindingKind : uint32_t {
  ConstantBuffer = 0,   // bN -> uniform-buffer binding
  SampledTexture = 1,   // tN sampled with sS -> texture unit (samplerSlot is the sN)
  LoadedTexture = 2,    // tN read with Load, no sampler -> texture unit (samplerSlot unused)
  Image = 3,            // uN -> image unit
};

struct ShaderBinding {
  BindingKind kind = BindingKind::ConstantBuffer;
  uint32_t slot = 0;         // the HLSL register number (b, t or u)
  uint32_t samplerSlot = 0;  // the s register for SampledTexture
  uint32_t glBinding = 0;    // uniform-buffer binding, texture unit or image unit
};

struct ShaderContainer {
  ShaderStage stage = ShaderStage::Vertex;
  std::vector<ShaderInput> inputs;      // vertex stage only
  std::vector<ShaderBinding> bindings;
  std::string glsl;
};

std::vector<uint8_t> WriteShaderContainer(const ShaderContainer& container);

// Reads a container, checking every length against the buffer; false on anything malformed.
bool ReadShaderContainer(const void* data, size_t size, ShaderContainer& out);

}  // namespace kelv::gpu
