#include "platform/system/arguments.hpp"

namespace kelv::platform {

// The bytes the shell passed, which are UTF-8 in any UTF-8 locale; nothing to take from elsewhere.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc && argv && argv[i]; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace kelv::platform
