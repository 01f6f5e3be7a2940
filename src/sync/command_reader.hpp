#pragma once
// Turns the bytes a connection delivers, in whatever pieces they arrive, into whole commands of the
// sync protocol, keeping a command that has not arrived whole for the next bytes.
//
//   CommandReader reader;
//   reader.Append(received, count);
//   SyncMessage message;
//   std::string problem;
//   for (;;) {
//     const CommandReader::Result result = reader.Next(message, problem);
//     if (result == CommandReader::INCOMPLETE) break;   // wait for more bytes
//     if (result == CommandReader::MALFORMED) ...        // drop the connection: say `problem`
//     ... act on message
//   }
//
// It reads every command of the protocol, whoever sends it; which ones an end takes, and whether a
// track index was ever asked for, is for the connection to judge. After MALFORMED the stream cannot
// be trusted again: Clear it along with the connection.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sync/protocol.hpp"
#include "sync/track.hpp"

namespace kelv {

// One whole command; only the fields of its kind are meaningful.
struct SyncMessage {
  SyncCommand command = SyncCommand::SAVE_TRACKS;
  uint32_t track = 0;  // SET_KEY, DELETE_KEY
  TrackKey key;        // SET_KEY: all of it; DELETE_KEY: the row
  uint32_t row = 0;    // SET_ROW
  bool pause = false;  // PAUSE
  std::string name;    // GET_TRACK
};

class CommandReader {
 public:
  enum Result { COMMAND, INCOMPLETE, MALFORMED };

  void Append(const char* data, size_t size);
  // The next whole command into message. MALFORMED, with the reason in problem, for an unknown
  // command byte, an interpolation past ramp, a pause byte other than 0 or 1, or a name longer than
  // MAX_TRACK_NAME (told before its bytes arrive). A key whose value is not a finite number is a
  // whole command all the same (an editor makes one of an over-long number typed into a cell): the
  // stream goes on, and the key is for the connection to refuse.
  Result Next(SyncMessage& message, std::string& problem);
  // Bytes of a command not yet complete: a connection that closes now closed mid-command.
  size_t Pending() const { return _bytes.size() - _start; }
  void Clear();

 private:
  std::string _bytes;
  size_t _start = 0;  // the first byte not yet taken
};

}  // namespace kelv
