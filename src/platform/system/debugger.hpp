#pragma once
// Debugger output, detection and break: what the program's log needs of the process.

#include "core/log.hpp"

namespace kelv {

// Writes "file(line): text\n" (or just "text\n" with NoPrefix) to the debugger output.
class DebugOutputSink : public LogSink {
 public:
  void Log(const LogEntry& entry) override;
};

}  // namespace kelv

namespace kelv::platform {

// Writes text as it stands to the debugger output (standard error here).
void DebugOutput(const char* text);

// True when a debugger (gdb, lldb) is attached to this process; a tracer such as strace is not one.
bool IsDebuggerAttached();

// Stops in the attached debugger; with none attached this would end the process, so check first.
void DebugBreak();

}  // namespace kelv::platform
