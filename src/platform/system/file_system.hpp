#pragma once
// Working directory and file status: what finding the application root and checking the command
// line's outputs need; and reading a file whole from a folder that others write into.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kelv::platform {

constexpr uint32_t MAX_PATH = 260;

// Copies the working directory into buffer (capacity bytes, terminator included) and returns its
// length. When it does not fit, returns the capacity it would need and leaves buffer an empty
// string (if it has room for one), so a caller that ignores the result still reads a terminated
// string. Returns 0 on failure.
uint32_t GetCurrentDirectory(uint32_t capacity, char* buffer);

// The working directory, or empty when it cannot be read (errno says why).
std::string CurrentDirectory();

// Changes the working directory; false when it cannot.
bool SetCurrentDirectory(const char* path);

// True when something exists at path (a file, a directory, anything).
bool FileExists(const char* path);

// True when path names a regular file (symbolic links followed).
bool IsRegularFile(const char* path);

// True when this process may make files in the folder; false with errno saying why.
bool CanWriteInto(const char* folder);

// True when the open stream is a directory (opening one for reading succeeds on some systems).
bool IsDirectory(FILE* stream);

// True when the stream goes to a terminal, where a progress line can be rewritten in place.
bool IsTerminal(FILE* stream);

// The largest source file the program reads from the production's folder while it plays (a
// blackboard part, the sampled curves, a shader or its include): far above any real one (the curves
// are some 128 KiB), far below what holding it would cost.
constexpr uint64_t MAX_SOURCE_FILE_BYTES = uint64_t(64) << 20;

enum class ReadOutcome { Read, Missing, Refused };

// Reads the file at path whole into bytes, but only a regular file of at most maxBytes: in a
// folder someone else writes into, a link to /dev/zero would never end, a named pipe might never
// start, and a sparse file of gigabytes reads as that many zeros. What is not a regular file is
// refused before it is opened, and looked at again once open (it may have been swapped in
// between), so no read blocks. Missing when nothing is at path; Refused otherwise, with problem
// saying why in words that follow the file's name ("is a named pipe, not a regular file").
ReadOutcome ReadRegularFile(const std::string& utf8Path, uint64_t maxBytes, std::vector<char>& bytes,
                            std::string& problem);

// The file of the running program, which no output may overwrite; empty when the system cannot say.
std::string ExecutablePath();

// The folder that holds the running program's file, absolute, with links resolved; empty when the
// system cannot say.
std::string ExecutableFolder();

}  // namespace kelv::platform
