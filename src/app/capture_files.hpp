#pragma once
// The names of a capture's files: the frames of DIR, and the raw frames a span's process leaves in
// the folder its parent joins them from.

#include <cstdint>
#include <cstdio>
#include <string>

namespace kelv {

// DIR/frame_NNNNN.EXTENSION
inline std::string FrameFile(const std::string& dir, int64_t index, const char* extension) {
  char name[48];
  std::snprintf(name, sizeof name, "/frame_%05lld.%s", static_cast<long long>(index), extension);
  return dir + name;
}

inline std::string FramePath(const std::string& dir, int64_t index) {
  return FrameFile(dir, index, "png");
}
inline std::string SpoolFramePath(const std::string& dir, int64_t index) {
  return FrameFile(dir, index, "rgba");
}

}  // namespace kelv
