#pragma once
// What a folder that others write into may hold where a file was: the things a reader of source
// files must refuse without reading them whole or waiting on them. Linux only (named pipes,
// /dev/zero), as the tests that use them.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/file_system.hpp"

namespace kelv::test {

struct AwkwardFile {
  const char* name;
  void (*make)(const std::filesystem::path& path);
  const char* problem;  // what the reader says of it, after the file's name and ": "
};

// The things that once got in: each replaces whatever is at path.
inline const std::vector<AwkwardFile>& AwkwardFiles() {
  namespace fs = std::filesystem;
  static const std::vector<AwkwardFile> files = {
      {"link to /dev/zero",
       [](const fs::path& path) {
         fs::remove_all(path);
         fs::create_symlink("/dev/zero", path);
       },
       "is a character device, not a regular file"},
      {"named pipe",
       [](const fs::path& path) {
         fs::remove_all(path);
         ::mkfifo(path.c_str(), 0600);
       },
       "is a named pipe, not a regular file"},
      {"sparse file of 8 GiB",
       [](const fs::path& path) {
         fs::remove_all(path);
         std::ofstream(path, std::ios::binary) << "x";
         fs::resize_file(path, uint64_t(8) << 30);
       },
       "is 8589934592 bytes, more than the 67108864 bytes it may be"},
      {"sparse file one byte over the limit",
       [](const fs::path& path) {
         fs::remove_all(path);
         std::ofstream(path, std::ios::binary) << "x";
         fs::resize_file(path, platform::MAX_SOURCE_FILE_BYTES + 1);
       },
       "is 67108865 bytes, more than the 67108864 bytes it may be"},
      {"directory",
       [](const fs::path& path) {
         fs::remove_all(path);
         fs::create_directory(path);
       },
       "is a directory, not a regular file"},
  };
  return files;
}

}  // namespace kelv::test
