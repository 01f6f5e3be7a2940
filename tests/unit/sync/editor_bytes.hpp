#pragma once
// The editor's side of the sync protocol, written out by hand for the tests (big-endian, as on the
// wire), so that the demo's reader is checked against bytes it did not make itself.

#include <cstdint>
#include <cstring>
#include <string>

namespace kelv::test {

inline std::string U32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

inline std::string SetKeyBytes(uint32_t track, uint32_t row, float value, uint8_t interpolation) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return std::string(1, '\0') + U32(track) + U32(row) + U32(bits) + char(interpolation);
}
inline std::string DeleteKeyBytes(uint32_t track, uint32_t row) { return "\x01" + U32(track) + U32(row); }
inline std::string SetRowBytes(uint32_t row) { return "\x03" + U32(row); }
inline std::string PauseBytes(uint8_t flag) { return std::string("\x04") + char(flag); }
inline std::string SaveBytes() { return "\x05"; }
inline std::string GetTrackBytes(const std::string& name) { return "\x02" + U32(uint32_t(name.size())) + name; }

}  // namespace kelv::test
