/*
 * Answers questions about the working directory, paths and open streams. Paths come in and go out
 * as UTF-8 and are converted around each std::filesystem call. Those calls take an error_code, so
 * a failure they report becomes false, 0 or an empty string instead of an exception.
 */
#include "platform/system/file_system.hpp"

#include <sys/stat.h>
#include <unistd.h>  // access and isatty, which mingw-w64 offers on Windows too

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/system/utf8_path.hpp"

namespace fs = std::filesystem;

namespace kelv::platform {

uint32_t GetCurrentDirectory(uint32_t capacity, char* buffer) {
  std::error_code error;
  const std::string path = Utf8FromPath(fs::current_path(error));
  if (error || path.empty()) return 0;
  const size_t length = path.size();
  // For "/tmp" a capacity of 5 copies and returns 4, while 4 returns 5; a result below capacity
  // therefore means it was copied.
  if (!buffer || length + 1 > capacity) {
    if (buffer && capacity > 0) buffer[0] = '\0';
    return uint32_t(length + 1);
  }
  std::memcpy(buffer, path.c_str(), length + 1);
  return uint32_t(length);
}

std::string CurrentDirectory() {
  std::error_code error;
  std::string path = Utf8FromPath(fs::current_path(error));
  // The error_code overload reports through its argument, so errno is filled in for the caller.
  if (error) errno = error.value();
  return error ? std::string() : path;
}

bool SetCurrentDirectory(const char* path) {
  std::error_code error;
  if (path) fs::current_path(PathFromUtf8(path), error);
  return path && !error;
}

bool FileExists(const char* path) {
  std::error_code error;
  // Links are followed, so one whose target is gone counts as absent.
  return path && fs::exists(PathFromUtf8(path), error);
}

bool IsRegularFile(const char* path) {
  std::error_code error;
  return path && fs::is_regular_file(PathFromUtf8(path), error);
}

bool CanWriteInto(const char* folder) { return folder && CanAccess(folder, W_OK); }

bool IsDirectory(FILE* stream) {
  struct stat status {};
  // Asks the open descriptor, so renaming the path since cannot change the answer.
  return stream && fstat(fileno(stream), &status) == 0 && S_ISDIR(status.st_mode);
}

bool IsTerminal(FILE* stream) { return stream && isatty(fileno(stream)) != 0; }

// ExecutablePath may be a link to the program (Linux's /proc/self/exe); canonical follows it.
std::string ExecutableFolder() {
  const std::string program = ExecutablePath();
  if (program.empty()) return "";
  std::error_code error;
  const fs::path file = fs::canonical(PathFromUtf8(program), error);
  return error ? std::string() : Utf8FromPath(file.parent_path());
}

}  // namespace kelv::platform
