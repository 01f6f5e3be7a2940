#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "common/awkward_files.hpp"
#include "common/temp_folder.hpp"
#include "platform/system/file_system.hpp"

namespace kelv::platform {
namespace {

namespace fs = std::filesystem;

// A scratch tree: root/resources.dat (a file), root/sub/deeper (directories), root/dir.dat (a
// directory named like a file). The working directory is restored afterwards.
class FileSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    _saved = fs::current_path();
    _root = test::TestFolder();
    fs::create_directories(_root / "sub" / "deeper");
    fs::create_directories(_root / "dir.dat");
    std::ofstream(_root / "resources.dat") << "x";
  }
  void TearDown() override { fs::current_path(_saved); }
  fs::path _saved, _root;
};

TEST_F(FileSystem, ExistsAndRegularFile) {
  struct Case {
    const char* name;
    bool exists, regular;
  } cases[] = {
      {"resources.dat", true, true},
      {"dir.dat", true, false},
      {"sub", true, false},
      {"missing.dat", false, false},
  };
  for (const Case& c : cases) {
    std::string path = (_root / c.name).string();
    EXPECT_EQ(FileExists(path.c_str()), c.exists) << c.name;
    EXPECT_EQ(IsRegularFile(path.c_str()), c.regular) << c.name;
  }
  EXPECT_FALSE(FileExists(nullptr));
  EXPECT_FALSE(IsRegularFile(nullptr));
}

TEST_F(FileSystem, ChangeAndReadWorkingDirectory) {
  ASSERT_TRUE(SetCurrentDirectory((_root / "sub" / "deeper").c_str()));
  ASSERT_TRUE(SetCurrentDirectory(".."));
  char buffer[MAX_PATH];
  uint32_t length = GetCurrentDirectory(MAX_PATH, buffer);
  std::string expected = fs::canonical(_root / "sub").string();
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(length, expected.size());
  EXPECT_TRUE(IsRegularFile("../resources.dat"));
  EXPECT_FALSE(SetCurrentDirectory("no-such-directory"));
  EXPECT_FALSE(SetCurrentDirectory(nullptr));
}

// A directory that does not fit: the needed size comes back and the buffer holds an empty string,
// never a cut-off path that a caller could take for a real directory.
TEST_F(FileSystem, TooSmallBufferGivesNeededSizeAndEmptyString) {
  ASSERT_TRUE(SetCurrentDirectory(_root.c_str()));
  std::string expected = fs::canonical(_root).string();
  char buffer[8];
  std::memset(buffer, 'z', sizeof buffer);
  EXPECT_EQ(GetCurrentDirectory(sizeof buffer, buffer), expected.size() + 1);
  EXPECT_STREQ(buffer, "");
  std::string exact(expected.size() + 1, 'z');
  EXPECT_EQ(GetCurrentDirectory(uint32_t(exact.size()), exact.data()), expected.size());
  EXPECT_STREQ(exact.c_str(), expected.c_str());
}

// Climbing from the root stays at the root, which is what ends a search for a file upwards.
TEST_F(FileSystem, ParentOfRootIsRoot) {
  ASSERT_TRUE(SetCurrentDirectory("/"));
  ASSERT_TRUE(SetCurrentDirectory(".."));
  char buffer[MAX_PATH];
  GetCurrentDirectory(MAX_PATH, buffer);
  EXPECT_STREQ(buffer, "/");
}

// The program's folder, where a release keeps its archive: the real folder of this test program,
// not /proc/self, through which the system names it.
TEST_F(FileSystem, ExecutableFolderHoldsTheRunningProgram) {
  const fs::path folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(folder.is_absolute());
  EXPECT_TRUE(fs::is_regular_file(folder / "unit_platform")) << folder;
}

// A regular file is read whole, whatever its size up to the limit; what is not one is refused
// without being read (a link to /dev/zero never ends, a named pipe never starts), and so is a file
// over the limit, sparse or not.
TEST(ReadRegularFile, ReadsRegularFilesAndRefusesWhatIsNot) {
  const fs::path path = test::TestFolder() / "source";
  std::vector<char> bytes;
  std::string problem;

  std::ofstream(path, std::ios::binary) << "float a = 1;";
  ASSERT_EQ(ReadRegularFile(path.string(), MAX_SOURCE_FILE_BYTES, bytes, problem), ReadOutcome::Read) << problem;
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "float a = 1;");
  EXPECT_EQ(ReadRegularFile(path.string(), 12, bytes, problem), ReadOutcome::Read) << "exactly the limit";
  EXPECT_EQ(ReadRegularFile(path.string(), 11, bytes, problem), ReadOutcome::Refused);
  EXPECT_EQ(problem, "is 12 bytes, more than the 11 bytes it may be");

  std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
  ASSERT_EQ(ReadRegularFile(path.string(), MAX_SOURCE_FILE_BYTES, bytes, problem), ReadOutcome::Read);
  EXPECT_TRUE(bytes.empty()) << "an empty file reads as empty; what that means is the caller's";

  fs::remove(path);
  EXPECT_EQ(ReadRegularFile(path.string(), MAX_SOURCE_FILE_BYTES, bytes, problem), ReadOutcome::Missing);
  EXPECT_EQ(ReadRegularFile((path / "below").string(), MAX_SOURCE_FILE_BYTES, bytes, problem), ReadOutcome::Missing);

  for (const test::AwkwardFile& awkward : test::AwkwardFiles()) {
    SCOPED_TRACE(awkward.name);
    awkward.make(path);
    bytes.assign(3, 'z');
    EXPECT_EQ(ReadRegularFile(path.string(), MAX_SOURCE_FILE_BYTES, bytes, problem), ReadOutcome::Refused);
    EXPECT_EQ(problem, awkward.problem);
  }
}

}  // namespace
}  // namespace kelv::platform
