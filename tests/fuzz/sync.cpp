// Runs the sync-tracker command reader over arbitrary bytes, handed over in pieces whose sizes the
// input chooses, and the track file and track list readers over the same bytes. Malformed input may
// only be refused; a crash, a sanitizer report, a command that breaks the protocol's limits or a
// reader that keeps more than it should is a bug.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sync/command_reader.hpp"
#include "sync/track_file.hpp"
#include "sync/track_list.hpp"

namespace {

using namespace kelv;

void ReadCommands(const uint8_t* data, size_t size) {
  if (size == 0) return;
  // The first byte sets the piece size (1 to 32 bytes), as a connection splits what it delivers.
  const size_t piece = size_t(data[0] % 32) + 1;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t count = size - 1;
  CommandReader reader;
  SyncMessage message;
  std::string problem;
  for (size_t at = 0; at < count; at += piece) {
    const size_t taken = std::min(piece, count - at);
    reader.Append(bytes + at, taken);
    CommandReader::Result result;
    while ((result = reader.Next(message, problem)) == CommandReader::COMMAND) {
      if (uint8_t(message.key.interpolation) >= INTERPOLATION_COUNT) __builtin_trap();
      if (message.name.size() > MAX_TRACK_NAME) __builtin_trap();
    }
    if (result == CommandReader::MALFORMED) {
      if (problem.empty()) __builtin_trap();
      return;
    }
    // What waits is at most one command short of whole: the longest is a track request.
    if (reader.Pending() > 5 + MAX_TRACK_NAME) __builtin_trap();
  }
}

void ReadTrackFile(const uint8_t* data, size_t size) {
  std::vector<TrackKey> keys;
  std::string problem;
  const bool ok = DecodeTrackFile({reinterpret_cast<const char*>(data), size}, keys, problem);
  if (!ok) return;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!std::isfinite(keys[i].value) || (i > 0 && keys[i].row <= keys[i - 1].row)) __builtin_trap();
  }
  if (EncodeTrackFile(keys) != std::vector<char>(data, data + size)) __builtin_trap();
}

void ReadList(const uint8_t* data, size_t size) {
  for (const std::string& name : ReadTrackList({reinterpret_cast<const char*>(data), size}, "tracks.txt")) {
    if (!TrackNameProblem(name).empty()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadCommands(data, size);
  ReadTrackFile(data, size);
  ReadList(data, size);
  return 0;
}
