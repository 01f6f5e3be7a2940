/*
 * Buffers the bytes of a connection and cuts them into commands. Append adds bytes at the end, and
 * Next takes one command from the front by moving _start past it; the taken bytes stay in the
 * buffer until the next Append erases them together. A result other than COMMAND leaves the buffer
 * and the caller's message as they were.
 */
#include "sync/command_reader.hpp"

namespace kelv {

void CommandReader::Append(const char* data, size_t size) {
  // What was taken goes before more is added, so the buffer holds no more than one partial command
  // and the latest bytes.
  if (_start > 0) {
    _bytes.erase(0, _start);
    _start = 0;
  }
  _bytes.append(data, size);
}

void CommandReader::Clear() {
  _bytes.clear();
  _start = 0;
}

CommandReader::Result CommandReader::Next(SyncMessage& message, std::string& problem) {
  const size_t available = Pending();
  if (available == 0) return INCOMPLETE;
  const char* at = _bytes.data() + _start;
  const uint8_t command = uint8_t(at[0]);
  size_t length = 0;  // of the whole command, once known
  // Settles the length first, so that no field but the name length is read before the whole
  // command is in. GET_TRACK needs its first 5 bytes for this: a name of 3 bytes makes a command
  // of 5 + 3 = 8.
  switch (SyncCommand(command)) {
    case SyncCommand::SET_KEY: length = 1 + 4 + 4 + 4 + 1; break;
    case SyncCommand::DELETE_KEY: length = 1 + 4 + 4; break;
    case SyncCommand::SET_ROW: length = 1 + 4; break;
    case SyncCommand::PAUSE: length = 1 + 1; break;
    case SyncCommand::SAVE_TRACKS: length = 1; break;
    case SyncCommand::GET_TRACK: {
      if (available < 5) return INCOMPLETE;
      const uint32_t nameLength = ReadU32(at + 1);
      if (nameLength > MAX_TRACK_NAME) {
        problem = "a track name of " + std::to_string(nameLength) + " bytes (at most " +
                  std::to_string(MAX_TRACK_NAME) + ")";
        return MALFORMED;
      }
      length = 5 + size_t(nameLength);
      break;
    }
    default:
      problem = "unknown command " + std::to_string(command);
      return MALFORMED;
  }
  if (available < length) return INCOMPLETE;

  // Decoded into a local, so a command refused below leaves message untouched.
  SyncMessage read;
  read.command = SyncCommand(command);
  switch (read.command) {
    case SyncCommand::SET_KEY: {
      // The last of the 14 bytes: command 1, track 4, row 4 and value 4 put it at offset 13.
      const uint8_t interpolation = uint8_t(at[13]);
      if (interpolation >= INTERPOLATION_COUNT) {
        problem = "a key with interpolation " + std::to_string(interpolation);
        return MALFORMED;
      }
      read.track = ReadU32(at + 1);
      read.key = {ReadU32(at + 5), BitsToFloat(ReadU32(at + 9)), Interpolation(interpolation)};
      break;
    }
    case SyncCommand::DELETE_KEY:
      read.track = ReadU32(at + 1);
      read.key.row = ReadU32(at + 5);
      break;
    case SyncCommand::SET_ROW: read.row = ReadU32(at + 1); break;
    case SyncCommand::PAUSE:
      if (uint8_t(at[1]) > 1) {
        problem = "a pause flag of " + std::to_string(uint8_t(at[1]));
        return MALFORMED;
      }
      read.pause = at[1] == 1;
      break;
    case SyncCommand::GET_TRACK: read.name.assign(at + 5, length - 5); break;
    case SyncCommand::SAVE_TRACKS: break;
  }
  _start += length;
  message = std::move(read);
  return COMMAND;
}

}  // namespace kelv
