#include "live/live_shaders.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>

#include "core/log.hpp"
#include "platform/system/file_system.hpp"
#include "platform/system/utf8_path.hpp"
#include "shader_compiler/hlsl_compiler.hpp"

namespace kelv {

namespace {

constexpr const char* STEM_FOLDER = "shaders/out/";

// Where the "file:line:" that starts a compiler line ends, and the file it names: the longest of
// the known files (the source and what it included) followed by ":<digits>:", else what comes
// before the first ":<digits>:". A path may hold colons; a line number is digits only. npos when
// the line names no line.
size_t LineTagEnd(const std::string& text, const std::vector<std::string>& files, std::string& file) {
  // The end of ":<digits>:" starting at `at`, or npos.
  auto lineEnd = [&text](size_t at) {
    if (at >= text.size() || text[at] != ':') return std::string::npos;
    size_t end = at + 1;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    return end > at + 1 && end < text.size() && text[end] == ':' ? end + 1 : std::string::npos;
  };
  size_t known = 0;
  for (const std::string& path : files) {
    if (path.size() > known && text.rfind(path, 0) == 0 && lineEnd(path.size()) != std::string::npos)
      known = path.size();
  }
  if (known > 0) {
    file = text.substr(0, known);
    return lineEnd(known);
  }
  for (size_t at = text.find(':'); at != std::string::npos; at = text.find(':', at + 1)) {
    const size_t end = lineEnd(at);
    if (end == std::string::npos) continue;
    file = text.substr(0, at);
    return end;
  }
  return std::string::npos;
}

// A source or an include, read only when it is a regular file of a source file's size. No problem
// is named for a file that is not there: the compiler names the #include line that wants it.
bool ReadSource(const std::string& path, std::string& text, std::string& problem) {
  std::vector<char> bytes;
  const platform::ReadOutcome read = platform::ReadRegularFile(path, platform::MAX_SOURCE_FILE_BYTES, bytes, problem);
  if (read == platform::ReadOutcome::Missing) problem.clear();
  if (read != platform::ReadOutcome::Read) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

gpu::ShaderStage StageOf(ObjectHandle::Type type) {
  switch (type) {
    case ObjectHandle::PixelShader: return gpu::ShaderStage::Pixel;
    case ObjectHandle::GeometryShader: return gpu::ShaderStage::Geometry;
    case ObjectHandle::ComputeShader: return gpu::ShaderStage::Compute;
    default: return gpu::ShaderStage::Vertex;
  }
}

}  // namespace

LiveShaders::LiveShaders(std::string shaderFolder)
    : _folder(platform::Utf8FromPath(
          std::filesystem::absolute(platform::PathFromUtf8(shaderFolder)).lexically_normal())) {
  while (_folder.size() > 1 && _folder.back() == '/') _folder.pop_back();
}

std::string LiveShaders::SourceOf(const std::string& stem) const {
  if (stem.rfind(STEM_FOLDER, 0) != 0) return {};
  return _folder + "/" + stem.substr(std::char_traits<char>::length(STEM_FOLDER)) + ".hlsl";
}

std::string LiveShaders::ShortName(const std::string& path) const {
  const std::string prefix = _folder + "/";
  return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
}

LiveShaders::Compiled LiveShaders::Compile(const std::string& source, const std::string& entry,
                                           ObjectHandle::Type type) const {
  Compiled compiled;
  compiled.files = {source};
  shaderc::CompileInput input;
  std::string problem;
  if (!ReadSource(source, input.source, problem)) {
    compiled.message = ShortName(source) + ": " + (problem.empty() ? "cannot be read" : problem);
    return compiled;
  }
  input.fileName = source;
  input.readInclude = ReadSource;
  input.entry = entry;
  input.stage = StageOf(type);
  shaderc::CompileOutput output = shaderc::CompileHlsl(input);
  compiled.files.insert(compiled.files.end(), output.includes.begin(), output.includes.end());
  if (!output.ok) {
    // glslang says "ERROR: /full/path/x.hlsl:12: 'y' : undeclared identifier"; the first error with
    // the folder left out is what fits a title bar: "x.hlsl:12: error: 'y' : undeclared identifier".
    std::string line;
    std::getline(std::istringstream(output.message), line);
    const std::string error = "ERROR: ";
    const bool tagged = line.rfind(error, 0) == 0;
    if (tagged) line = line.substr(error.size());
    // "file:line: text" -> "file:line: error: text", the file as ShortName gives it.
    std::string file, prefix;
    const size_t tagEnd = tagged ? LineTagEnd(line, compiled.files, file) : std::string::npos;
    if (tagEnd != std::string::npos) {
      prefix = ShortName(file) + line.substr(file.size(), tagEnd - file.size()) + " error:";
      line.erase(0, tagEnd);
    }
    std::string text = line;
    for (size_t at; (at = text.find(_folder + "/")) != std::string::npos;) text.erase(at, _folder.size() + 1);
    text = prefix + text;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    compiled.message = text;
    return compiled;
  }
  const std::vector<uint8_t> container = gpu::WriteShaderContainer(output.container);
  compiled.bytes.assign(container.begin(), container.end());
  compiled.ok = true;
  return compiled;
}

bool LiveShaders::Load(ObjectHandle handle, const std::string& stem, const std::string& entry,
                       std::vector<char>& bytes) {
  const std::string source = SourceOf(stem);
  if (source.empty() || !std::filesystem::exists(platform::PathFromUtf8(source))) return false;
  Compiled compiled = Compile(source, entry, handle.GetType());
  // Remembered even when it fails, so that fixing the source brings the shader in.
  _shaders.push_back({handle, source, entry, compiled.files});
  if (!compiled.ok) {
    LOG_WARN_NP << "live: " << compiled.message << " (the archive's " << ShortName(source) << " is used)";
    return false;
  }
  bytes = std::move(compiled.bytes);
  return true;
}

bool LiveShaders::Uses(const std::string& path) const {
  for (const Shader& shader : _shaders) {
    if (std::find(shader.files.begin(), shader.files.end(), path) != shader.files.end()) return true;
  }
  return false;
}

LiveShaders::Outcome LiveShaders::Reload(const std::vector<std::string>& changed) {
  // One compile per source, entry and stage, however many handles share it.
  std::map<std::tuple<std::string, std::string, ObjectHandle::Type>, Compiled> compiles;
  std::map<std::string, std::string> failures;  // source -> the first refusal
  std::set<std::string> replaced;               // sources with at least one new program
  for (Shader& shader : _shaders) {
    const bool touched = std::any_of(changed.begin(), changed.end(), [&](const std::string& path) {
      return std::find(shader.files.begin(), shader.files.end(), path) != shader.files.end();
    });
    if (!touched) continue;
    const auto key = std::make_tuple(shader.source, shader.entry, shader.handle.GetType());
    auto found = compiles.find(key);
    if (found == compiles.end()) found = compiles.emplace(key, Compile(shader.source, shader.entry, shader.handle.GetType())).first;
    const Compiled& compiled = found->second;
    if (compiled.ok) {
      shader.files = compiled.files;  // an edit may include other files now
    } else {
      // A failed compile may stop before an #include: the files it names are added to the old
      // ones, so that mending any of them still brings the shader back.
      for (const std::string& path : compiled.files) {
        if (std::find(shader.files.begin(), shader.files.end(), path) == shader.files.end())
          shader.files.push_back(path);
      }
    }
    std::string error = compiled.message;
    if (compiled.ok && g_Graphics->ReplaceShader(shader.handle, compiled.bytes, error)) {
      replaced.insert(shader.source);
      continue;
    }
    if (compiled.ok) error = ShortName(shader.source) + ": " + shader.entry + ": " + error;
    failures.emplace(shader.source, error);
  }
  Outcome outcome;
  for (const auto& [source, error] : failures) outcome.refusals.push_back(error);
  for (const std::string& source : replaced) {
    if (!failures.count(source)) outcome.reloaded.push_back(ShortName(source));
  }
  return outcome;
}

}  // namespace kelv
