#pragma once
// Working directory and file status: what finding the application root needs.

#include <cstdint>

namespace kelv::platform {

constexpr uint32_t MAX_PATH = 260;

// Copies the working directory into buffer (capacity bytes, terminator included) and returns its
// length. When it does not fit, returns the capacity it would need and leaves buffer an empty
// string (if it has room for one), so a caller that ignores the result still reads a terminated
// string. Returns 0 on failure.
uint32_t GetCurrentDirectory(uint32_t capacity, char* buffer);

// Changes the working directory; false when it cannot.
bool SetCurrentDirectory(const char* path);

// True when something exists at path (a file, a directory, anything).
bool FileExists(const char* path);

// True when path names a regular file (symbolic links followed).
bool IsRegularFile(const char* path);

}  // namespace kelv::platform
