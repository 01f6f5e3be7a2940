/*
 * Starts another program with posix_spawn, keeps its pid and collects its exit status with
 * waitpid. Exited and Wait both go through Reap, which takes the status once and keeps it in
 * _status; _ended then bars further waits and signals, since the kernel may give a reaped pid to
 * an unrelated process. The free functions ask the kernel about this process and the machine.
 */
#include "platform/system/child_process.hpp"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace kelv::platform {

namespace {

// A process ended by SIGTERM (15) gives 143, the shell's convention.
int StatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

int ProcessId() { return int(getpid()); }

unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Also fails when the kernel's CPU mask is larger than cpu_set_t; one core is then assumed.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return unsigned(std::max(1, CPU_COUNT(&set)));
}

uint64_t AvailableMemoryBytes() {
  FILE* file = std::fopen("/proc/meminfo", "r");
  if (!file) return 0;
  char line[256];
  unsigned long long kib = 0;
  bool found = false;
  while (!found && std::fgets(line, sizeof line, file)) found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
  std::fclose(file);
  return found ? uint64_t(kib) * 1024 : 0;
}

void StopWhenParentEnds() {
  // Asked for before the parent is checked: the other way round, a parent ending between the two
  // calls would go unnoticed.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() == 1) raise(SIGTERM);  // it ended before we asked
}

std::string ProgramPath() {
  char path[4096];
  // readlink adds no terminator, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "/proc/self/exe";
  return std::string(path, size_t(n));
}

bool ChildProcess::Supported() { return true; }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : _process(other._process), _ended(other._ended), _status(other._status) {
  // Without a pid, the moved-from object's destructor leaves the running process alone.
  other._process = -1;
}

ChildProcess::~ChildProcess() {
  if (_process > 0 && !_ended) {
    Stop();
    Wait();
  }
}

bool ChildProcess::Start(const std::vector<std::string>& args, std::string& error) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Nothing to read: a copy must never take the terminal's keys.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  // The pointers borrow from args, which stays alive through the spawn.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // The same process group as ours: Ctrl+C at the terminal stops every span between two frames.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno.
  if (spawned != 0) {
    error = "cannot start " + args[0] + " (" + std::strerror(spawned) + ")";
    return false;
  }
  _process = pid;
  _ended = false;
  return true;
}

// Takes the ended process's status; with block, waits for it to end. False while it runs.
bool ChildProcess::Reap(bool block) {
  if (_process <= 0) return true;  // never started: status -1
  if (_ended) return true;
  int raw = 0;
  pid_t waited;
  do waited = waitpid(pid_t(_process), &raw, block ? 0 : WNOHANG);
  while (waited < 0 && errno == EINTR && block);
  // Zero comes only with WNOHANG: the process still runs.
  if (waited == 0 || (waited < 0 && errno == EINTR)) return false;
  _ended = true;
  // A failed wait, such as ECHILD, counts as ended with -1, so a loop on Exited finishes.
  _status = waited == pid_t(_process) ? StatusOf(raw) : -1;
  return true;
}

bool ChildProcess::Exited(int* status) {
  if (!Reap(false)) return false;
  *status = _status;
  return true;
}

void ChildProcess::Stop() {
  if (_process > 0 && !_ended) kill(pid_t(_process), SIGTERM);
}

int ChildProcess::Wait() {
  Reap(true);
  return _status;
}

}  // namespace kelv::platform
