// The demo as a user runs it: start-up failures, and offline captures of the timeline.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

TEST(Demo, PrintsTheInitFailureReportWhereNoAncestorHoldsTheArchive) {
  // Outside the build tree, so that no parent directory holds an archive.
  char dir[] = "/tmp/orvane-no-archive-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const RunResult run = RunInBuildDir("cd '" + std::string(dir) + "' && '" ORVANE_BUILD_DIR "/orvane' --mode 320x180");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("INIT FAILURES"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[XX] FindAppRoot(\"resources.dat\", _appRoot)"), std::string::npos) << run.output;
  std::filesystem::remove_all(dir);
}

TEST(Demo, TerminatedCaptureStopsAndKeepsItsFrames) {
  const std::string dir = FreshDirectory("terminated");
  // SIGTERM once the fourth frame is on disk; the loop bound keeps a broken demo from hanging here.
  const RunResult run = RunInBuildDir("./orvane --capture '" + dir + "' --size 64x36 2>&1 & pid=$!; for i in $(seq 2400); do "
                                      "[ -e '" + dir + "/frame_00003.png' ] && break; sleep 0.1; done; kill -TERM $pid; "
                                      "wait $pid");
  EXPECT_EQ(run.exitCode, 128 + 15) << run.output;
  EXPECT_NE(run.output.find("stopped by signal 15"), std::string::npos) << run.output;
  const size_t frames = ListFrames(dir).size();
  EXPECT_GE(frames, 4u);
  EXPECT_LT(frames, 160u * 30u) << "the whole demo was captured";
}

TEST(Demo, VersionAndHelp) {
  EXPECT_EQ(RunInBuildDir("./orvane --version").exitCode, 0);
  const RunResult help = RunInBuildDir("./orvane --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("--capture"), std::string::npos);
  EXPECT_EQ(RunInBuildDir("./orvane --bogus").exitCode, 2);
}

}  // namespace
}  // namespace kelv::e2e
