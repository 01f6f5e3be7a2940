#include "platform/debugger.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kelv::platform {

void DebugOutput(const char* text) {
  std::fputs(text, stderr);
}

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
  return tracer != 0;
}

void DebugBreak() {
  std::raise(SIGTRAP);
}

}  // namespace kelv::platform
