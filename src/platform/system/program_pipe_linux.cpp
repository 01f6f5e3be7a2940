#include "platform/system/program_pipe.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace kelv::platform {

bool ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty()) return false;
  for (const char* folder = path;; ++folder) {
    const char* end = std::strchr(folder, ':');
    const std::string dir(folder, end ? size_t(end - folder) : std::strlen(folder));
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    if (!end) return false;
    folder = end;
  }
}

ProgramPipe::~ProgramPipe() { Close(); }

bool ProgramPipe::Start(const std::vector<std::string>& args, std::string& error) {
  int ends[2];
  // Our end must not stay open in the program, or it would never see the end of its input.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  // A program that stops reading must show as a failed write here, not end this process.
  std::signal(SIGPIPE, SIG_IGN);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A process group of its own: Ctrl+C at the terminal asks the capture to stop between frames,
  // and the capture then ends the program's input itself, so the file is finished properly.
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ends[0]);
  if (spawned != 0) {
    close(ends[1]);
    error = "cannot start " + args[0] + " (" + std::strerror(spawned) + ")";
    return false;
  }
  _input = ends[1];
  _process = pid;
  return true;
}

bool ProgramPipe::Write(const void* data, size_t size) {
  if (_input < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(int(_input), bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

int ProgramPipe::Close() {
  if (_input >= 0) close(int(_input));
  _input = -1;
  if (_process > 0) {
    const pid_t pid = pid_t(_process);
    int status = 0;
    pid_t waited;
    do waited = waitpid(pid, &status, 0);
    while (waited < 0 && errno == EINTR);
    _status = waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    _process = -1;
  }
  return _status;
}

}  // namespace kelv::platform
