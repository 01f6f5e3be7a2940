// The compiler in a build without glslang and SPIRV-Cross (the Windows build: Debian builds them for
// Linux only). The demo plays the shaders compiled into its archive; only live tuning compiles, and
// there a shader edit is reported instead of applied.

#include "shader_compiler/hlsl_compiler.hpp"

namespace kelv::shaderc {

CompileOutput CompileHlsl(const CompileInput& input) {
  CompileOutput output;
  output.message = input.fileName + ": this build has no shader compiler; edit shaders with the Linux build";
  return output;
}

}  // namespace kelv::shaderc
