#pragma once
// Inside the shader compiler: its two stages, HLSL to SPIR-V (glslang) and SPIR-V to GLSL
// (SPIRV-Cross), and the register ranges they agree on.

#include <cstdint>
#include <string>
#include <vector>

#include "shader_compiler/hlsl_compiler.hpp"

namespace kelv::shaderc {

// The container's vocabulary, which both stages speak.
using gpu::BINDINGS_PER_STAGE;
using gpu::BindingKind;
using gpu::ShaderBinding;
using gpu::ShaderStage;

// Where each register class starts among the SPIR-V bindings glslang assigns.
constexpr uint32_t REGISTER_BASE_B = 0;
constexpr uint32_t REGISTER_BASE_T = 1000;
constexpr uint32_t REGISTER_BASE_S = 2000;
constexpr uint32_t REGISTER_BASE_U = 3000;
constexpr uint32_t REGISTER_CLASS_SIZE = 1000;
// Every state set carries four samplers, s0..s3.
constexpr uint32_t SAMPLER_SLOTS = 4;

// Compiles the HLSL entry to SPIR-V with HLSL packing, each register class in its range above;
// includes receives every file the source included.
bool CompileToSpirv(const CompileInput& input, std::vector<uint32_t>& spirv,
                    std::vector<std::string>& includes, std::string& message);

// Translates SPIR-V to GLSL 4.50 for a separable program, bindings moved into the stage's range,
// and fills the container's signature and binding records. Throws spirv_cross::CompilerError on
// what SPIRV-Cross cannot translate.
bool TranslateToGlsl(const CompileInput& input, std::vector<uint32_t> spirv, gpu::ShaderContainer& out,
                     std::string& message);

}  // namespace kelv::shaderc
