// shaderc: compiles one entry point of an HLSL file into a shader container.
//
//   shaderc --stage vs|ps|gs|cs --entry NAME --output FILE [--depfile FILE] SOURCE.hlsl
//
// On failure it prints the compiler's message (file and line first) and exits 1, leaving no
// output file behind, so the build stops and retries the shader next time.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "shader_compiler/hlsl_compiler.hpp"
#include "shader_format/shader_container.hpp"

namespace {

int Usage() {
  std::cerr << "usage: shaderc --stage vs|ps|gs|cs --entry NAME --output FILE [--depfile FILE] "
               "SOURCE.hlsl\n";
  return 2;
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file.write(static_cast<const char*>(data), std::streamsize(size))) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kelv;
  std::string stageName, entry, output, depfile, sourcePath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    bool ok = true;
    if (arg == "--stage") ok = value(stageName);
    else if (arg == "--entry") ok = value(entry);
    else if (arg == "--output") ok = value(output);
    else if (arg == "--depfile") ok = value(depfile);
    else if (!arg.empty() && arg[0] != '-' && sourcePath.empty()) sourcePath = arg;
    else ok = false;
    if (!ok) return Usage();
  }

  shaderc::CompileInput input;
  if (sourcePath.empty() || entry.empty() || output.empty() ||
      !shaderc::ParseStageName(stageName, input.stage))
    return Usage();

  std::ifstream file(sourcePath, std::ios::binary);
  if (!file) {
    std::cerr << sourcePath << ": cannot open\n";
    return 1;
  }
  input.fileName = sourcePath;
  input.source.assign(std::istreambuf_iterator<char>(file), {});
  input.entry = entry;

  std::error_code ignored;
  std::filesystem::remove(output, ignored);
  const shaderc::CompileOutput result = shaderc::CompileHlsl(input);
  if (!result.ok) {
    std::cerr << result.message << "\n";
    return 1;
  }
  if (!result.message.empty()) std::cerr << result.message << "\n";

  std::filesystem::create_directories(std::filesystem::path(output).parent_path(), ignored);
  const std::vector<uint8_t> bytes = gpu::WriteShaderContainer(result.container);
  if (!WriteFile(output, bytes.data(), bytes.size())) {
    std::cerr << output << ": cannot write\n";
    return 1;
  }
  if (!depfile.empty()) {
    std::filesystem::create_directories(std::filesystem::path(depfile).parent_path(), ignored);
    // The source itself is listed too: a rule without dependencies would be dropped on the way
    // to ninja, leaving the output dirty forever.
    std::string rule = output + ": " + sourcePath;
    for (const std::string& include : result.includes) rule += " " + include;
    rule += "\n";
    if (!WriteFile(depfile, rule.data(), rule.size())) {
      std::cerr << depfile << ": cannot write\n";
      return 1;
    }
  }
  return 0;
}
