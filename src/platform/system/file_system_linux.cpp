#include "platform/system/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kelv::platform {

// The kernel's name for the running program: the same file by any path it was started through.
std::string ExecutablePath() { return "/proc/self/exe"; }

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// Empty when the status is that of a regular file of at most maxBytes, else why not.
std::string Unacceptable(const struct stat& status, uint64_t maxBytes) {
  if (!S_ISREG(status.st_mode)) return std::string("is ") + KindOf(status.st_mode) + ", not a regular file";
  if (uint64_t(status.st_size) > maxBytes) {
    return "is " + std::to_string(uint64_t(status.st_size)) + " bytes, more than the " + std::to_string(maxBytes) +
           " bytes it may be";
  }
  return {};
}

}  // namespace

ReadOutcome ReadRegularFile(const std::string& utf8Path, uint64_t maxBytes, std::vector<char>& bytes,
                            std::string& problem) {
  struct stat status {};
  if (stat(utf8Path.c_str(), &status) != 0) {
    const bool missing = errno == ENOENT || errno == ENOTDIR;
    problem = std::string(missing ? "does not exist" : "cannot be read: ") + (missing ? "" : std::strerror(errno));
    return missing ? ReadOutcome::Missing : ReadOutcome::Refused;
  }
  if (problem = Unacceptable(status, maxBytes); !problem.empty()) return ReadOutcome::Refused;
  // Non-blocking, so that a named pipe put in the file's place since the look above does not wait
  // for a writer; what was opened is looked at again before it is read.
  const int fd = open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = std::string("cannot be read: ") + std::strerror(errno);
    return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Refused;
  }
  if (fstat(fd, &status) != 0) {
    problem = std::string("cannot be read: ") + std::strerror(errno);
  } else {
    problem = Unacceptable(status, maxBytes);
  }
  if (!problem.empty()) {
    close(fd);
    return ReadOutcome::Refused;
  }
  // Read to the end, which may come later than the size said when the file grows meanwhile; one
  // byte past the limit is enough to know it is too large.
  bytes.assign(size_t(status.st_size), '\0');
  size_t length = 0;
  for (;;) {
    if (length == bytes.size()) {
      if (length > maxBytes) break;
      bytes.resize(std::min<uint64_t>(maxBytes + 1, std::max<size_t>(length * 2, 4096)));
    }
    const ssize_t count = read(fd, bytes.data() + length, bytes.size() - length);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      problem = std::string("cannot be read: ") + std::strerror(errno);
      break;
    }
    if (count == 0) break;
    length += size_t(count);
  }
  close(fd);
  if (problem.empty() && length > maxBytes) {
    problem = "grew past the " + std::to_string(maxBytes) + " bytes it may be while it was read";
  }
  if (!problem.empty()) {
    bytes.clear();
    return ReadOutcome::Refused;
  }
  bytes.resize(length);
  return ReadOutcome::Read;
}

}  // namespace kelv::platform
