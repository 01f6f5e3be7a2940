#pragma once
// A copy of a program running beside us, with our standard output and error and no standard
// input: a parallel capture's spans, each rendered by a process of its own.
//
//   ChildProcess span;
//   if (!span.Start({ExecutablePath(), "--capture", dir, "--span", "0", "100"}, error)) ...
//   int status;
//   while (!span.Exited(&status)) { ... }

#include <cstdint>
#include <string>
#include <vector>

namespace kelv::platform {

// This process's id.
int ProcessId();

// The cores this process may run on (its affinity: under taskset, the ones it was given).
unsigned UsableCores();

// The memory the system can give without swapping (MemAvailable); 0 when it does not say.
uint64_t AvailableMemoryBytes();

// Called in a copy: it ends (as on SIGTERM, between two frames) when the process that started it
// ends, even by a kill that left it no time to stop its copies.
void StopWhenParentEnds();

// The running program's file, as a path another process can start.
std::string ProgramPath();

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // stops a process still running and waits for it
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;

  // True on a system that can start one (false on Windows, whose captures stay in one process).
  static bool Supported();

  // Starts args[0] (a path) with exactly these arguments. False, with the reason in error.
  bool Start(const std::vector<std::string>& args, std::string& error);
  // True once it has ended, without waiting; status is its exit code, 128 + the signal that ended
  // it, or -1 when it was never started.
  bool Exited(int* status);
  // Asks it to stop (SIGTERM: a capture stops between two frames).
  void Stop();
  // Waits for the end; the status as Exited gives it.
  int Wait();

 private:
  bool Reap(bool block);

  long _process = -1;
  bool _ended = false;
  int _status = -1;
};

}  // namespace kelv::platform
