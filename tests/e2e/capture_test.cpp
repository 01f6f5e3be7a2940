// The demo as a user runs it: start-up failures, and offline captures of the timeline.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "e2e.hpp"

namespace kelv::e2e {
namespace {

namespace fs = std::filesystem;

TEST(Demo, PrintsTheInitFailureReportWhereNoAncestorHoldsTheArchive) {
  // Outside the build tree, so that no parent directory holds an archive, with a copy of the program
  // in a folder that holds none either (the program looks beside itself last).
  const fs::path program = test::TestSubfolder("program") / "orvane";
  fs::copy_file(ORVANE_BUILD_DIR "/orvane", program);
  const RunResult run =
      RunInBuildDir("cd '" + test::TestFolder().string() + "' && '" + program.string() + "' --mode 320x180");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("INIT FAILURES"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("[XX] FindAppRoot(\"resources.dat\", _appRoot, ExecutableFolder())"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("nor in " + program.parent_path().string()), std::string::npos) << run.output;
}

// Started from a folder with no archive above it, the program plays from the archive beside it.
TEST(Demo, StartedFromAnotherFolderPlaysTheArchiveBesideTheProgram) {
  const fs::path frames = test::TestFolder() / "frames";
  const RunResult run = RunInBuildDir("cd '" + test::TestFolder().string() + "' && '" ORVANE_BUILD_DIR
                                      "/orvane' --capture frames --size 64x36 --fps 5 --from 1 --to 1.2");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(fs::is_regular_file(frames / "frame_00000.png")) << run.output;
}

// What ffprobe says of a video's streams, as key=value lines.
std::string Probe(const std::string& video) {
  const RunResult probe = RunInBuildDir("ffprobe -v error -count_frames -show_entries "
                                        "stream=codec_type,width,height,nb_read_frames -of default=nw=1 '" + video + "'");
  EXPECT_EQ(probe.exitCode, 0) << probe.output;
  return probe.output;
}

// A video of one second at 10 frames per second, alone or beside its PNG frames: the frames go to
// ffmpeg as they are rendered, with the soundtrack beside them.
TEST(Demo, VideoCaptureHasEveryFrameAndTheSoundtrack) {
  for (const bool pictures : {false, true}) {
    const std::string dir = FreshDirectory(pictures ? "video-and-frames" : "video-only");
    const std::string frames = dir + "/frames";
    const RunResult run = RunInBuildDir("./orvane --capture-video '" + dir + "/short.mp4' --size 160x90 --fps 10 "
                                        "--from 20 --to 20.95" + (pictures ? " --capture '" + frames + "'" : ""));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("10 frames written"), std::string::npos) << run.output;
    const std::string streams = Probe(dir + "/short.mp4");
    for (const char* line : {"codec_type=video", "width=160", "height=90", "nb_read_frames=10", "codec_type=audio"}) {
      EXPECT_NE(streams.find(line), std::string::npos) << "no " << line << " in\n" << streams;
    }
    if (pictures) {
      EXPECT_EQ(ListFrames(frames).size(), 10u);
    } else {
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "a video alone writes no picture";
    }
  }
}

TEST(Demo, TerminatedCaptureStopsAndKeepsItsFrames) {
  const std::string dir = FreshDirectory("terminated");
  // SIGTERM once the fourth frame is on disk; the loop bound keeps a broken demo from hanging here.
  const RunResult run = RunInBuildDir("./orvane --capture '" + dir + "' --capture-video '" + dir + "/stopped.mp4' "
                                      "--size 64x36 2>&1 & pid=$!; for i in $(seq 2400); do "
                                      "[ -e '" + dir + "/frame_00003.png' ] && break; sleep 0.1; done; kill -TERM $pid; "
                                      "wait $pid");
  EXPECT_EQ(run.exitCode, 128 + 15) << run.output;
  EXPECT_NE(run.output.find("stopped by signal 15"), std::string::npos) << run.output;
  const size_t frames = ListFrames(dir).size();
  EXPECT_GE(frames, 4u);
  EXPECT_LT(frames, 160u * 30u) << "the whole demo was captured";
  // Every frame rendered before the stop is in the video too, and the video is finished.
  const std::string streams = Probe(dir + "/stopped.mp4");
  EXPECT_NE(streams.find("nb_read_frames=" + std::to_string(frames) + "\n"), std::string::npos) << streams;
}

// A capture needs no display server: without one it renders off screen, with nothing said about
// display systems it did not try, into the same frames as on the display the tests run under.
TEST(Demo, CaptureWithoutADisplayServerMatchesOneOnADisplay) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display server to compare with";
  const std::string command = "./orvane --size 160x90 --fps 4 --from 133 --to 133.5 --capture ";
  const std::string shown = FreshDirectory("capture-on-a-display");
  const std::string hidden = FreshDirectory("capture-without-a-display");
  const RunResult onDisplay = RunInBuildDir(command + "'" + shown + "'", Display::Shown);
  const RunResult withoutDisplay = RunInBuildDir(command + "'" + hidden + "'", Display::Hidden);
  ASSERT_EQ(onDisplay.exitCode, 0) << onDisplay.output;
  ASSERT_EQ(withoutDisplay.exitCode, 0) << withoutDisplay.output;
  for (const char* stray : {"XDG_RUNTIME_DIR", "error", "Wayland", "X11"}) {
    EXPECT_EQ(withoutDisplay.output.find(stray), std::string::npos) << withoutDisplay.output;
  }
  EXPECT_EQ(ListFrames(shown).size(), 3u);
  ExpectSameFrames(ListFrames(shown), ListFrames(hidden), 3, "the capture without a display");
}

TEST(Demo, VersionAndHelp) {
  // The project's version and the commit of this checkout, as a release names them.
  const RunResult version = RunInBuildDir("./orvane --version");
  EXPECT_EQ(version.exitCode, 0);
  const RunResult commit = RunInBuildDir("git -C '" ORVANE_SOURCE_DIR "' rev-parse --short=12 HEAD");
  ASSERT_EQ(commit.exitCode, 0) << commit.output;
  EXPECT_EQ(version.output.rfind("orvane " ORVANE_PROJECT_VERSION " (commit " + commit.output.substr(0, 12), 0), 0u)
      << version.output;
  const RunResult help = RunInBuildDir("./orvane --help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("--capture"), std::string::npos);
  EXPECT_EQ(RunInBuildDir("./orvane --bogus").exitCode, 2);
}

}  // namespace
}  // namespace kelv::e2e
