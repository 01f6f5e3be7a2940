// Saving tracks where the system refuses the bytes: a file-size limit of zero makes every write
// fail, and only when the file is closed, as a full disk does. The limit is set in a child process
// (a death test's), so the test program itself writes on. Linux only: Windows has no such limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <iterator>
#include <vector>

#include "sync/track_file.hpp"
#include "sync/track_store.hpp"
#include "unit/sync/sync_test_util.hpp"

namespace kelv {
namespace {

namespace fs = std::filesystem;

// In the child: saves under the limit, writes the log lines into the pipe (the limit holds for
// files only, the death test's record of stderr among them), and exits 0 when the save reported
// its failure.
[[noreturn]] void SaveUnderASizeLimitOfZero(const std::vector<SyncTrack>& tracks, const std::string& folder, int pipe) {
  std::signal(SIGXFSZ, SIG_IGN);  // else the first write past the limit ends the process
  const rlimit none{0, 0};
  setrlimit(RLIMIT_FSIZE, &none);
  test::LogLines log;
  size_t written = 0;
  const bool saved = SaveTracks(tracks, folder, &written);
  for (const std::string& line : log.lines) {
    const std::string text = line + "\n";
    if (write(pipe, text.data(), text.size()) < 0) std::_Exit(2);
  }
  std::_Exit(!saved && written == 0 ? 0 : 1);
}

TEST(TrackSaveLimitTest, AFailedWriteKeepsTheOldFileRemovesItsOwnAndSaysWhy) {
  const fs::path folder = test::TestFolder();
  const std::vector<char> old = EncodeTrackFile({{1, 1.0f, Interpolation::STEP}, {9, 3.0f, Interpolation::RAMP}});
  std::ofstream(folder / "fx.a.track", std::ios::binary).write(old.data(), std::streamsize(old.size()));
  const std::vector<SyncTrack> tracks = {{"fx.a", {{4, 4.0f, Interpolation::LINEAR}}}, {"fx.b", {}}};

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EXIT(SaveUnderASizeLimitOfZero(tracks, folder.string(), ends[1]), testing::ExitedWithCode(0), "");
  close(ends[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(got));
  close(ends[0]);
  const std::string a = (folder / "fx.a.track").string(), b = (folder / "fx.b.track").string();
  EXPECT_EQ(said, "sync: cannot write " + a + " (File too large); what was there is kept\n" +
                      "sync: cannot write " + b + " (File too large); what was there is kept\n");

  std::ifstream kept(folder / "fx.a.track", std::ios::binary);
  EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(kept), {}), old) << "the good file was replaced";
  EXPECT_FALSE(fs::exists(folder / "fx.b.track"));
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_NE(entry.path().extension(), ".partial") << entry.path() << " was left behind";
  }
}

}  // namespace
}  // namespace kelv
