// HLSL to SPIR-V with glslang's HLSL front end: HLSL packing kept, each register class moved into a
// range of its own, includes resolved beside the including file.

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <unordered_set>

#include "shader_compiler/compile_stages.hpp"

namespace kelv::shaderc {

namespace {

EShLanguage GlslangStage(ShaderStage stage) {
  switch (stage) {
    case ShaderStage::Vertex: return EShLangVertex;
    case ShaderStage::Pixel: return EShLangFragment;
    case ShaderStage::Geometry: return EShLangGeometry;
    case ShaderStage::Compute: return EShLangCompute;
  }
  return EShLangVertex;
}

// Resolves #include "name" next to the including file (or the main source), remembering every
// file it opened so the build can recompile when one of them changes.
class LocalIncluder : public glslang::TShader::Includer {
 public:
  LocalIncluder(std::string mainFile, const decltype(CompileInput::readInclude)& read)
      : _mainFile(std::move(mainFile)), _read(read) {}

  IncludeResult* includeLocal(const char* headerName, const char* includerName,
                              size_t /*depth*/) override {
    namespace fs = std::filesystem;
    std::string includer = includerName && *includerName ? includerName : _mainFile;
    fs::path path = fs::path(includer).parent_path() / headerName;
    std::string name = path.lexically_normal().string();
    auto text = std::make_unique<std::string>();
    if (_read) {
      std::string problem;
      if (!_read(name, *text, problem)) {
        // Still a file of the shader's: mending it must bring the shader back.
        if (fs::exists(path)) _opened.push_back(name);
        if (_refusal.empty() && !problem.empty()) _refusal = name + ": " + problem;
        return nullptr;
      }
    } else {
      std::ifstream file(path, std::ios::binary);
      if (!file) return nullptr;
      text->assign(std::istreambuf_iterator<char>(file), {});
    }
    _opened.push_back(name);
    std::string* kept = text.release();
    return new IncludeResult(name, kept->data(), kept->size(), kept);
  }

  IncludeResult* includeSystem(const char* headerName, const char* includerName,
                               size_t depth) override {
    return includeLocal(headerName, includerName, depth);
  }

  void releaseInclude(IncludeResult* result) override {
    if (!result) return;
    delete static_cast<std::string*>(result->userData);
    delete result;
  }

  const std::vector<std::string>& Opened() const { return _opened; }
  // The first include the reader would not read, and why; empty when there was none.
  const std::string& Refusal() const { return _refusal; }

 private:
  std::string _mainFile;
  const decltype(CompileInput::readInclude)& _read;
  std::vector<std::string> _opened;
  std::string _refusal;
};

std::string Trim(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// glslang writes "ERROR: file:line: text"; keep its lines as they are, without the summary line
// ("N compilation errors") that adds nothing.
std::string CleanLog(const std::string& log) {
  std::istringstream lines(log);
  std::string line, out;
  while (std::getline(lines, line)) {
    if (line.find("compilation errors.  No code generated.") != std::string::npos) continue;
    if (Trim(line).empty()) continue;
    out += line + "\n";
  }
  return Trim(out);
}

}  // namespace

bool CompileToSpirv(const CompileInput& input, std::vector<uint32_t>& spirv,
                    std::vector<std::string>& includes, std::string& message) {
  static std::once_flag initOnce;
  std::call_once(initOnce, [] { glslang::InitializeProcess(); });

  const EShLanguage stage = GlslangStage(input.stage);
  glslang::TShader shader(stage);
  const char* text = input.source.c_str();
  const int length = int(input.source.size());
  const char* name = input.fileName.c_str();
  shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
  shader.setEntryPoint(input.entry.c_str());
  shader.setSourceEntryPoint(input.entry.c_str());
  shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  // Keeps each input's HLSL semantic as a decoration: the vertex input signature needs it.
  shader.setEnvTargetHlslFunctionality1();
  // Bindings follow the HLSL registers, each register class in a range of its own (t3 -> 1003);
  // a resource declared without a register gets the lowest free one of its class, as in Direct3D.
  shader.setHlslIoMapping(true);
  shader.setAutoMapBindings(true);
  shader.setShiftBinding(glslang::EResUbo, REGISTER_BASE_B);
  shader.setShiftBinding(glslang::EResTexture, REGISTER_BASE_T);
  shader.setShiftBinding(glslang::EResSampler, REGISTER_BASE_S);
  shader.setShiftBinding(glslang::EResUav, REGISTER_BASE_U);
  shader.setShiftBinding(glslang::EResImage, REGISTER_BASE_U);
  shader.setShiftBinding(glslang::EResSsbo, REGISTER_BASE_U);
  shader.setAutoMapLocations(true);

  // HLSL constant-block packing: a field never straddles a 16-byte boundary, vectors are not
  // aligned to their own size. The effects fill their blocks by that rule.
  const auto messages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules | EShMsgReadHlsl |
                                    EShMsgHlslOffsets);
  LocalIncluder includer(input.fileName, input.readInclude);
  const bool parsed = shader.parse(GetDefaultResources(), 100, false, messages, includer);
  includes = includer.Opened();
  if (!parsed) {
    message = CleanLog(shader.getInfoLog());
    if (!includer.Refusal().empty()) message = includer.Refusal() + "\n" + message;
    return false;
  }

  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages) || !program.mapIO()) {
    message = input.fileName + ": " + CleanLog(program.getInfoLog());
    return false;
  }

  glslang::SpvOptions options;
  options.generateDebugInfo = false;
  options.disableOptimizer = true;
  spv::SpvBuildLogger logger;
  glslang::GlslangToSpv(*program.getIntermediate(stage), spirv, &logger, &options);
  if (spirv.empty()) {
    message = input.fileName + ": SPIR-V generation failed: " + logger.getAllMessages();
    return false;
  }
  return true;
}

}  // namespace kelv::shaderc
