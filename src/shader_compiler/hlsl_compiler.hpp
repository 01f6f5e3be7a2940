#pragma once
// The shader compiler's core: one HLSL entry point in, one shader container out.
//
// HLSL goes through glslang's HLSL front end to SPIR-V (HLSL constant-block packing, HLSL semantics
// kept as decorations), then through SPIRV-Cross to GLSL 4.50 for a separable program. On the way
// each register of the source is moved to the OpenGL binding point the container header describes,
// texture-sampler pairs are combined and recorded, and the vertex input signature is kept.
//
// Varyings get locations in declaration order (system values such as SV_Position take none), and
// separable programs match them by location: a stage's inputs list the previous stage's outputs in
// the same order, as Direct3D's register linkage expects too. Resources without a register get the
// lowest free register of their class; only what the entry point uses is kept.

#include <functional>
#include <string>
#include <vector>

#include "shader_format/shader_container.hpp"

namespace kelv::shaderc {

struct CompileInput {
  std::string fileName;  // used in messages and to resolve #include "..." next to it
  std::string source;    // the HLSL text
  std::string entry;
  gpu::ShaderStage stage = gpu::ShaderStage::Vertex;
  // Reads an included file whole, or says why it will not ("is a named pipe, not a regular file");
  // the reason then opens the compile's message (none for a missing file: the compiler's own
  // message names the #include line). Unset, includes are read as they are.
  std::function<bool(const std::string& path, std::string& text, std::string& problem)> readInclude = nullptr;
};

struct CompileOutput {
  bool ok = false;
  std::string message;                 // the reason on failure ("file:line: ..."), warnings otherwise
  gpu::ShaderContainer container;
  std::vector<std::string> includes;   // files pulled in by #include, for build dependencies
};

CompileOutput CompileHlsl(const CompileInput& input);

// "vs", "ps", "gs", "cs" (also accepted in upper case); false for anything else.
bool ParseStageName(const std::string& name, gpu::ShaderStage& stage);

}  // namespace kelv::shaderc
