#pragma once
// The sync tracker's protocol, as both ends write it on the wire. Every integer is a 32-bit
// unsigned big-endian number; a float travels as the big-endian bits of a 32-bit IEEE value.
//
//   demo   -> editor  "hello, synctracker!" (19 bytes)
//   editor -> demo    "hello, demo!" (12 bytes)
//   demo   -> editor  GET_TRACK for every track, in a fixed order: a track's index in the editor's
//                     commands is its place in that order on this connection
//   editor -> demo    SET_KEY, DELETE_KEY, SET_ROW, PAUSE, SAVE_TRACKS
//   demo   -> editor  SET_ROW whenever the demo's row changes while it plays

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kelv {

constexpr std::string_view DEMO_GREETING = "hello, synctracker!";
constexpr std::string_view EDITOR_GREETING = "hello, demo!";

// The first byte of every command.
enum class SyncCommand : uint8_t {
  SET_KEY = 0,      // track, row, value (float bits), interpolation (one byte)
  DELETE_KEY = 1,   // track, row
  GET_TRACK = 2,    // name length, name bytes (the demo's)
  SET_ROW = 3,      // row
  PAUSE = 4,        // one byte: 1 pause, 0 play
  SAVE_TRACKS = 5,  // nothing more
};

// The longest track name either end takes; a longer one means the stream is not what it should be.
constexpr uint32_t MAX_TRACK_NAME = 4096;

inline void AppendU32(std::string& out, uint32_t value) {
  const char bytes[4] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
  out.append(bytes, 4);
}

inline uint32_t ReadU32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

inline float BitsToFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

}  // namespace kelv
