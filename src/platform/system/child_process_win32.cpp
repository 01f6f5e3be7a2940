#include "platform/system/child_process.hpp"

#include "platform/system/win32.hpp"

namespace kelv::platform {

int ProcessId() { return int(GetCurrentProcessId()); }

unsigned UsableCores() { return 1; }

uint64_t AvailableMemoryBytes() { return 0; }

// A parallel capture joins its spans through files and processes as Linux has them; on Windows a
// capture renders in its one process.
void StopWhenParentEnds() {}

std::string ProgramPath() { return {}; }

bool ChildProcess::Supported() { return false; }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : _process(other._process), _ended(other._ended), _status(other._status) {
  other._process = -1;
}

ChildProcess::~ChildProcess() = default;

bool ChildProcess::Start(const std::vector<std::string>&, std::string& error) {
  error = "parallel captures are not available on Windows";
  return false;
}

bool ChildProcess::Exited(int* status) {
  *status = _status;
  return true;
}

void ChildProcess::Stop() {}

int ChildProcess::Wait() { return _status; }

}  // namespace kelv::platform
