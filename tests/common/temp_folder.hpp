#pragma once
// Folders for the files a test writes. Every folder is made fresh with mkdtemp under the system's
// temporary folder, so no two tests share one: not two cases of one program, not the same test of
// two builds or two checkouts running at once. A folder goes when its test passed; when it failed,
// it stays and its path is printed, so that what the test wrote can be looked at.

#include <filesystem>
#include <string_view>

namespace kelv::test {

class TempFolder {
 public:
  // Named after `tag` (characters unsafe in a file name become '_'), with a unique suffix, in the
  // system's temporary folder or in `parent`.
  explicit TempFolder(std::string_view tag, const std::filesystem::path& parent = std::filesystem::temp_directory_path());
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return _path; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return _path / name; }

 private:
  std::filesystem::path _path;
};

// The running test's own folder, made at the first call of the test and ended with it. Outside a
// test (a suite's set-up), a folder for the suite, ended with the suite.
const std::filesystem::path& TestFolder();

// A fresh, empty folder `name` inside the running test's folder.
std::filesystem::path TestSubfolder(std::string_view name);

}  // namespace kelv::test
