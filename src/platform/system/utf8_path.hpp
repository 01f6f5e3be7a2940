#pragma once
// Paths inside the program are UTF-8 strings on every system; these take them to the system and
// back. Two C++ calls look right and are not on Windows: std::filesystem::path built from a
// std::string reads its bytes in the system's narrow encoding (with mingw-w64's runtime, as Latin-1;
// with Microsoft's, the ANSI code page), and fopen, std::ifstream and std::ofstream given a char
// path open it through the ANSI code page. A folder named "Ångström" or in Greek is then another
// folder, or none.
//
//   std::filesystem::create_directories(PathFromUtf8(folder), error);
//   const std::string name = Utf8FromPath(entry.path().filename());
//   FILE* file = OpenFile(path, "wb");

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace kelv::platform {

// The path that UTF-8 text names.
std::filesystem::path PathFromUtf8(std::string_view utf8);

// A path as UTF-8 text.
std::string Utf8FromPath(const std::filesystem::path& path);

// std::fopen for a path in UTF-8 (_wfopen on Windows). Null, with errno set, when it cannot.
FILE* OpenFile(const std::string& utf8Path, const char* mode);

// access() for a path in UTF-8: true when the process may use it as mode asks (W_OK, R_OK, F_OK
// from <unistd.h>); false with errno saying why.
bool CanAccess(const std::string& utf8Path, int mode);

}  // namespace kelv::platform
