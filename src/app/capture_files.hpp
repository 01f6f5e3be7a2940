#pragma once
// The names of a capture's files: the frames of DIR, and the raw frames a span's process leaves in
// the folder its parent joins them from.

#include <cstdint>
#include <cstdio>
#include <string>

namespace kelv {

inline std::string FramePath(const std::string& dir, int64_t index) {
  char name[48];
  std::snprintf(name, sizeof name, "/frame_%05lld.png", static_cast<long long>(index));
  return dir + name;
}

inline std::string SpoolFramePath(const std::string& dir, int64_t index) {
  char name[48];
  std::snprintf(name, sizeof name, "/frame_%05lld.rgba", static_cast<long long>(index));
  return dir + name;
}

}  // namespace kelv
