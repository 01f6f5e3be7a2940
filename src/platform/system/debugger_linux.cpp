#include "platform/system/debugger.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelv::platform {

void DebugOutput(const char* text) {
  std::fputs(text, stderr);
}

namespace {

// True when the process is a debugger that can take a breakpoint trap. Tracers such as strace or
// ltrace also attach, but a trap would end the process under them.
bool IsDebuggerProcess(int pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/comm", pid);
  FILE* comm = std::fopen(path, "r");
  if (!comm) return false;
  char name[64] = {};
  const bool read = std::fgets(name, sizeof name, comm) != nullptr;
  std::fclose(comm);
  if (!read) return false;
  name[std::strcspn(name, "\n")] = '\0';
  static const char* const DEBUGGERS[] = {"gdb", "lldb", "lldb-server", "gdbserver", "rr", "lldb-vscode"};
  for (const char* debugger : DEBUGGERS) {
    if (std::strcmp(name, debugger) == 0) return true;
  }
  return false;
}

}  // namespace

bool IsDebuggerAttached() {
  // Linux reports the tracer's pid in /proc/self/status; 0 means nobody is watching.
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return false;
  char line[256];
  int tracer = 0;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, "TracerPid:", 10) == 0) {
      tracer = std::atoi(line + 10);
      break;
    }
  }
  std::fclose(status);
  return tracer != 0 && IsDebuggerProcess(tracer);
}

void DebugBreak() {
  std::raise(SIGTRAP);
}

}  // namespace kelv::platform
