/*
 * Sends each log entry to the debugger output in pieces: optional "file(line): " prefix, text,
 * newline.
 */
#include "platform/system/debugger.hpp"

namespace kelv {

void DebugOutputSink::Log(const LogEntry& entry) {
  if (!(entry.flags & NoPrefix)) {
    platform::DebugOutput(FormatString("%s(%d): ", entry.file, entry.line).c_str());
  }
  platform::DebugOutput(entry.text);
  platform::DebugOutput("\n");
}

}  // namespace kelv
