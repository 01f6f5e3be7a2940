#include "platform/system/file_system.hpp"

#include <algorithm>

#include "platform/system/wide_text.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {

// The wide call, as UTF-8: the A call would give question marks for letters outside the ANSI code
// page, and a path that names no file.
std::string ExecutablePath() {
  static wchar_t path[32768];  // the longest path Windows allows; called once, from the main thread
  const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(sizeof path / sizeof path[0]));
  return length > 0 && length < sizeof path / sizeof path[0] ? Utf8(path, int(length)) : std::string();
}

namespace {

std::string SystemError(DWORD code) { return "cannot be read (system error " + std::to_string(code) + ")"; }

std::string TooLarge(uint64_t size, uint64_t maxBytes) {
  return "is " + std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) + " bytes it may be";
}

uint64_t Size(DWORD high, DWORD low) { return (uint64_t(high) << 32) | low; }

}  // namespace

// A device name such as CON or NUL in a folder opens the device, not a file: the open handle
// must be of a disk file.
ReadOutcome ReadRegularFile(const std::string& utf8Path, uint64_t maxBytes, std::vector<char>& bytes,
                            std::string& problem) {
  const std::wstring path = Utf16(utf8Path);
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes)) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    problem = missing ? "does not exist" : SystemError(error);
    return missing ? ReadOutcome::Missing : ReadOutcome::Refused;
  }
  if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    problem = "is a directory, not a regular file";
    return ReadOutcome::Refused;
  }
  if (Size(attributes.nFileSizeHigh, attributes.nFileSizeLow) > maxBytes) {
    problem = TooLarge(Size(attributes.nFileSizeHigh, attributes.nFileSizeLow), maxBytes);
    return ReadOutcome::Refused;
  }
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    problem = SystemError(error);
    return error == ERROR_FILE_NOT_FOUND ? ReadOutcome::Missing : ReadOutcome::Refused;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    problem = "is a device, not a regular file";
  } else if (!GetFileInformationByHandle(file, &information)) {
    problem = SystemError(GetLastError());
  } else if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    problem = "is a directory, not a regular file";
  } else if (Size(information.nFileSizeHigh, information.nFileSizeLow) > maxBytes) {
    problem = TooLarge(Size(information.nFileSizeHigh, information.nFileSizeLow), maxBytes);
  }
  // Read to the end, one byte past the limit at most, as on Linux.
  size_t length = 0;
  if (problem.empty()) {
    bytes.assign(size_t(Size(information.nFileSizeHigh, information.nFileSizeLow)), '\0');
    for (;;) {
      if (length == bytes.size()) {
        if (length > maxBytes) break;
        bytes.resize(size_t(std::min<uint64_t>(maxBytes + 1, std::max<size_t>(length * 2, 4096))));
      }
      DWORD count = 0;
      const DWORD wanted = DWORD(std::min<size_t>(bytes.size() - length, 1u << 30));
      if (!ReadFile(file, bytes.data() + length, wanted, &count, nullptr)) {
        problem = SystemError(GetLastError());
        break;
      }
      if (count == 0) break;
      length += count;
    }
    if (problem.empty() && length > maxBytes) {
      problem = "grew past the " + std::to_string(maxBytes) + " bytes it may be while it was read";
    }
  }
  CloseHandle(file);
  if (!problem.empty()) {
    bytes.clear();
    return ReadOutcome::Refused;
  }
  bytes.resize(length);
  return ReadOutcome::Read;
}

}  // namespace kelv::platform
