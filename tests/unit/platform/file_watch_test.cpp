#include "platform/system/file_watch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"

namespace kelv::platform {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A folder of the test's own with two files in it, and a folder below that is not watched.
class FileWatchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = test::TestFolder();
    fs::create_directories(_dir / "nested");
    Write(_dir / "a.txt", "a");
    Write(_dir / "b.txt", "b");
  }
  std::string P(const char* name) const { return (_dir / name).string(); }

  fs::path _dir;
};

// Both ways of noticing must report the same saves. Every save below changes the size or the
// inode, so the poll sees it even within one tick of the file system's clock.
class FileWatchTest : public FileWatchFolder, public ::testing::WithParamInterface<FileWatch::Method> {};

TEST_P(FileWatchTest, ReportsEachSavedFileOnceWhateverWayItWasSaved) {
  FileWatch watch;
  ASSERT_TRUE(watch.Open({_dir.string()}, GetParam()));
  EXPECT_EQ(watch.UsedMethod(), GetParam());
  EXPECT_TRUE(watch.TakeChanged().empty()) << "nothing was saved yet";

  Write(_dir / "a.txt", "aa");  // in place, twice
  Write(_dir / "a.txt", "aaa");
  Write(_dir / "c.txt.tmp", "cc");  // a new file renamed over an old one
  fs::rename(_dir / "c.txt.tmp", _dir / "b.txt");
  fs::create_directory(_dir / "folder");  // folders are not files
  Write(_dir / "nested/deep.txt", "not watched");
  EXPECT_EQ(watch.TakeChanged(), (std::vector<std::string>{P("a.txt"), P("b.txt")}));
  EXPECT_TRUE(watch.TakeChanged().empty()) << "each save is told once";
}

TEST_P(FileWatchTest, AFolderThatIsNotThereCannotBeWatched) {
  FileWatch watch;
  EXPECT_FALSE(watch.Open({(_dir / "missing").string()}, GetParam()));
}

// More saves than the kernel queues between two looks: it drops the rest, so the watch cannot tell
// which were written and must report every file rather than miss the last save. (A poll has no
// queue to overflow.)
TEST_F(FileWatchFolder, NotifiedSavesBeyondWhatTheQueueHoldsAreNotLost) {
  int queued = 16384;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queued;
  FileWatch watch;
  ASSERT_TRUE(watch.Open({_dir.string()}, FileWatch::Method::Notify));
  // Saves of two files in turn: the kernel folds only a save into the same one just before it.
  for (int save = 0; save <= queued; ++save) Write(_dir / (save % 2 ? "a.txt" : "b.txt"), std::to_string(save));
  Write(_dir / "late.txt", "the save that matters");
  const std::vector<std::string> changed = watch.TakeChanged();
  EXPECT_NE(std::find(changed.begin(), changed.end(), P("late.txt")), changed.end());
  EXPECT_NE(std::find(changed.begin(), changed.end(), P("a.txt")), changed.end());
}

INSTANTIATE_TEST_SUITE_P(Methods, FileWatchTest, ::testing::Values(FileWatch::Method::Notify, FileWatch::Method::Poll),
                         [](const auto& info) { return info.param == FileWatch::Method::Notify ? "Notify" : "Poll"; });

}  // namespace
}  // namespace kelv::platform
