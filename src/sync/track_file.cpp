/*
 * Turns a track's keys into bytes and back. Both directions go through the same little-endian
 * helpers, so the layout does not depend on the machine's byte order. Decoding checks the total
 * size first, then the count, then each key, and hands the keys over only when all have passed.
 */
#include "sync/track_file.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace kelv {

namespace {

constexpr size_t KEY_BYTES = 9;

void AppendU32LE(std::vector<char>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(char(value >> shift));
}

// Read as unsigned char: where char is signed, a byte over 0x7f would otherwise widen to a
// negative number and spoil the higher bytes.
uint32_t ReadU32LE(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

}  // namespace

std::vector<char> EncodeTrackFile(const std::vector<TrackKey>& keys) {
  std::vector<char> out;
  out.reserve(4 + keys.size() * KEY_BYTES);
  AppendU32LE(out, uint32_t(keys.size()));
  for (const TrackKey& key : keys) {
    uint32_t bits;
    std::memcpy(&bits, &key.value, 4);
    AppendU32LE(out, key.row);
    AppendU32LE(out, bits);
    out.push_back(char(key.interpolation));
  }
  return out;
}

bool DecodeTrackFile(std::span<const char> bytes, std::vector<TrackKey>& keys, std::string& problem) {
  if (bytes.size() < 4) {
    problem = "shorter than its key count";
    return false;
  }
  const uint32_t count = ReadU32LE(bytes.data());
  // Compared in 64 bits: a huge count must not wrap around to a size that matches.
  if (uint64_t(bytes.size()) != 4 + uint64_t(count) * KEY_BYTES) {
    problem = std::to_string(bytes.size()) + " bytes where " + std::to_string(count) + " keys take " +
              std::to_string(4 + uint64_t(count) * KEY_BYTES);
    return false;
  }
  if (count > MOST_KEYS_A_TRACK) {
    problem = std::to_string(count) + " keys, more than a track holds (" + std::to_string(MOST_KEYS_A_TRACK) + ")";
    return false;
  }
  // Filled apart from the caller's keys, so a bad key halfway through leaves those as they were.
  // The size check above has already tied the count to bytes that are really there.
  std::vector<TrackKey> read(count);
  for (uint32_t i = 0; i < count; ++i) {
    // Key 2 starts at 4 + 2 * 9 = 22: its row is at 22, its value at 26 and its interpolation at
    // 30.
    const char* at = bytes.data() + 4 + size_t(i) * KEY_BYTES;
    const uint32_t bits = ReadU32LE(at + 4);
    const uint8_t interpolation = uint8_t(at[8]);
    TrackKey& key = read[i];
    key.row = ReadU32LE(at);
    std::memcpy(&key.value, &bits, 4);
    if (interpolation >= INTERPOLATION_COUNT) {
      problem = "key " + std::to_string(i) + " has interpolation " + std::to_string(interpolation);
      return false;
    }
    key.interpolation = Interpolation(interpolation);
    if (!std::isfinite(key.value)) {
      problem = "key " + std::to_string(i) + " holds no finite value";
      return false;
    }
    // Equal rows are refused too, since SyncTrack's binary searches rely on one key a row in
    // ascending order.
    if (i > 0 && key.row <= read[i - 1].row) {
      problem = "key " + std::to_string(i) + " (row " + std::to_string(key.row) + ") is not after the one before it";
      return false;
    }
  }
  keys = std::move(read);
  return true;
}

}  // namespace kelv
