#include "platform/system/utf8_path.hpp"

namespace kelv::platform {

// char8_t text is UTF-8 to std::filesystem on every system, where char text is whatever the
// system's narrow encoding is.
std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace kelv::platform
