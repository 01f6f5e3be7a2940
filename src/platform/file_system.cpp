/*
 * Wraps the POSIX calls for the working directory and file checks, turning their failures into 0
 * or false.
 */
#include "platform/file_system.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace kelv::platform {

uint32_t GetCurrentDirectory(uint32_t capacity, char* buffer) {
  char path[PATH_MAX];
  if (!getcwd(path, sizeof path)) return 0;
  size_t length = std::strlen(path);
  // The terminator needs room too: for "/tmp", capacity 5 returns 4, but capacity 4 empties the
  // buffer and returns 5, the size to retry with.
  if (!buffer || length + 1 > capacity) {
    if (buffer && capacity > 0) buffer[0] = '\0';
    return uint32_t(length + 1);
  }
  std::memcpy(buffer, path, length + 1);
  return uint32_t(length);
}

bool SetCurrentDirectory(const char* path) {
  return path && chdir(path) == 0;
}

bool FileExists(const char* path) {
  return path && access(path, F_OK) == 0;
}

bool IsRegularFile(const char* path) {
  struct stat status {};
  return path && stat(path, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace kelv::platform
