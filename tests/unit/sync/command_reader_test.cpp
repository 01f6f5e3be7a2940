// The command reader: whole commands out of bytes in any pieces, and the streams it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "sync/command_reader.hpp"
#include "unit/sync/editor_bytes.hpp"

namespace kelv {
namespace {

using namespace test;

// Every command read out of the bytes, handed over `piece` bytes at a time; the reader's last result.
std::vector<SyncMessage> ReadAll(const std::string& bytes, size_t piece, CommandReader::Result* last = nullptr,
                                 std::string* problem = nullptr) {
  CommandReader reader;
  std::vector<SyncMessage> messages;
  std::string why;
  CommandReader::Result result = CommandReader::INCOMPLETE;
  // One piece may complete several commands or none, so Next is called until it stops returning
  // COMMAND before more bytes are appended. A malformed stream ends the loop, and the commands
  // read before it are kept.
  for (size_t at = 0; at < bytes.size() && result != CommandReader::MALFORMED; at += piece) {
    reader.Append(bytes.data() + at, std::min(piece, bytes.size() - at));
    SyncMessage message;
    while ((result = reader.Next(message, why)) == CommandReader::COMMAND) messages.push_back(message);
  }
  if (last) *last = result;
  if (problem) *problem = why;
  return messages;
}

TEST(CommandReaderTest, EveryCommandWholeHoweverTheBytesArrive) {
  const std::string stream = SetKeyBytes(1, 0x01020304, -2.5f, 2) + DeleteKeyBytes(0, 7) + SetRowBytes(300) +
                             PauseBytes(1) + PauseBytes(0) + SaveBytes() + GetTrackBytes("tunnel.speed");
  // A set-key command is 14 bytes long, so pieces of 14 end the first one exactly on a boundary,
  // while 1 and 3 split it. The last size delivers the whole stream at once.
  for (size_t piece : {size_t(1), size_t(3), size_t(14), stream.size()}) {
    CommandReader::Result last;
    const std::vector<SyncMessage> m = ReadAll(stream, piece, &last);
    ASSERT_EQ(m.size(), 7u) << "pieces of " << piece;
    // With every byte used up, the reader reports INCOMPLETE: an empty buffer is not an error.
    EXPECT_EQ(last, CommandReader::INCOMPLETE);
    EXPECT_EQ(m[0].command, SyncCommand::SET_KEY);
    EXPECT_EQ(m[0].track, 1u);
    // The four bytes of the row all differ, so a wrong byte order would show.
    EXPECT_EQ(m[0].key, (TrackKey{0x01020304, -2.5f, Interpolation::SMOOTH}));
    EXPECT_EQ(m[1].command, SyncCommand::DELETE_KEY);
    EXPECT_EQ(m[1].track, 0u);
    EXPECT_EQ(m[1].key.row, 7u);
    EXPECT_EQ(m[2].command, SyncCommand::SET_ROW);
    EXPECT_EQ(m[2].row, 300u);
    EXPECT_EQ(m[3].command, SyncCommand::PAUSE);
    EXPECT_TRUE(m[3].pause);
    EXPECT_FALSE(m[4].pause);
    EXPECT_EQ(m[5].command, SyncCommand::SAVE_TRACKS);
    EXPECT_EQ(m[6].command, SyncCommand::GET_TRACK);
    EXPECT_EQ(m[6].name, "tunnel.speed");
  }
}

TEST(CommandReaderTest, APartialCommandWaitsForTheRest) {
  CommandReader reader;
  const std::string key = SetKeyBytes(0, 5, 1.0f, 1);
  reader.Append(key.data(), 13);  // all but the interpolation byte
  SyncMessage message;
  std::string problem;
  EXPECT_EQ(reader.Next(message, problem), CommandReader::INCOMPLETE);
  // An incomplete command is left in the buffer, so all 13 bytes are still pending and the last
  // one completes it.
  EXPECT_EQ(reader.Pending(), 13u);
  reader.Append(key.data() + 13, 1);
  EXPECT_EQ(reader.Next(message, problem), CommandReader::COMMAND);
  EXPECT_EQ(reader.Pending(), 0u);
}

// A key whose value is no finite number is still a whole command of its length: what follows it is
// read as it came.
TEST(CommandReaderTest, AKeyWithoutAFiniteValueIsReadAndTheStreamGoesOn) {
  const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
  for (const float value : values) {
    CommandReader::Result last;
    const std::vector<SyncMessage> m = ReadAll(SetKeyBytes(2, 40, value, 1) + SetRowBytes(7), 1, &last);
    ASSERT_EQ(m.size(), 2u) << value;
    EXPECT_EQ(last, CommandReader::INCOMPLETE) << value;
    EXPECT_EQ(m[0].command, SyncCommand::SET_KEY);
    EXPECT_EQ(m[0].track, 2u);
    EXPECT_EQ(m[0].key.row, 40u);
    EXPECT_EQ(std::memcmp(&m[0].key.value, &value, 4), 0) << value;
    EXPECT_EQ(m[1].command, SyncCommand::SET_ROW);
    EXPECT_EQ(m[1].row, 7u);
  }
}

TEST(CommandReaderTest, StreamsThatCannotBeTrustedAreRefusedWithTheReason) {
  const struct {
    const char* name;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"unknown command", std::string("\x09"), "unknown command 9"},
      {"unknown after a good one", SetRowBytes(1) + "\xff", "unknown command 255"},
      {"interpolation past ramp", SetKeyBytes(0, 1, 1.0f, 4), "a key with interpolation 4"},
      {"pause flag", PauseBytes(2), "a pause flag of 2"},
      // Refused on its length alone: the reader does not wait for (or keep) 5000 bytes.
      {"name over 4 KiB", "\x02" + U32(5000), "a track name of 5000 bytes (at most 4096)"},
  };
  for (const auto& c : cases) {
    CommandReader::Result last;
    std::string problem;
    ReadAll(c.bytes, 1, &last, &problem);
    EXPECT_EQ(last, CommandReader::MALFORMED) << c.name;
    EXPECT_EQ(problem, c.problem) << c.name;
  }
  // The longest name taken is whole.
  const std::vector<SyncMessage> longest = ReadAll(GetTrackBytes(std::string(MAX_TRACK_NAME, 'n')), 1000);
  ASSERT_EQ(longest.size(), 1u);
  EXPECT_EQ(longest[0].name.size(), MAX_TRACK_NAME);
}

}  // namespace
}  // namespace kelv
