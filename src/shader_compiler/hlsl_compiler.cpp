/*
 * Runs the HLSL-to-SPIR-V and SPIR-V-to-GLSL stages in order over one shared result, whose ok
 * turns true only when the second reports success, and maps short stage names to the enum.
 */
#include "shader_compiler/hlsl_compiler.hpp"

#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>

#include "shader_compiler/compile_stages.hpp"

namespace kelv::shaderc {

using gpu::ShaderStage;

CompileOutput CompileHlsl(const CompileInput& input) {
  CompileOutput result;
  result.container.stage = input.stage;
  std::vector<uint32_t> spirv;
  // On failure the result still carries the includes opened so far, with ok left at its default
  // false.
  if (!CompileToSpirv(input, spirv, result.includes, result.message)) return result;
  try {
    result.ok = TranslateToGlsl(input, std::move(spirv), result.container, result.message);
  } catch (const spirv_cross::CompilerError& error) {
    // The throw skipped the assignment to ok, so it is still false here.
    result.message = input.fileName + ": " + input.entry + ": " + error.what();
  }
  return result;
}

// Mixed case matches too ("Ps" gives Pixel); on false, stage keeps its old value.
bool ParseStageName(const std::string& name, ShaderStage& stage) {
  static const std::pair<const char*, ShaderStage> NAMES[] = {
      {"vs", ShaderStage::Vertex}, {"ps", ShaderStage::Pixel},
      {"gs", ShaderStage::Geometry}, {"cs", ShaderStage::Compute}};
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const auto& [text, value] : NAMES) {
    if (lower == text) {
      stage = value;
      return true;
    }
  }
  return false;
}

}  // namespace kelv::shaderc
