// The demo tuned live, as a demo maker starts it: --live reads the blackboard parts and the shaders
// from a source folder and compiles the shaders itself, drawing what the archive draws; a broken
// part or shader is refused with its file and line and the demo plays on with what the archive had.
// The changes made while it plays are tested in tests/unit/live and tests/gpu/graphics.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

namespace fs = std::filesystem;

// The frame at 5.4 s (the intro's rings, text and blur) of a short capture from 5 s; the first frame
// after a seek is still dark.
Picture CaptureNear5(const std::string& name, const std::string& options, RunResult& run) {
  const std::string dir = FreshDirectory(name);
  run = RunInBuildDir("./orvane " + options + " --capture '" + dir + "' --size 320x180 --fps 5 --from 5 --to 5.5");
  const std::vector<std::string> frames = ListFrames(dir);
  return frames.size() < 3 ? Picture{} : LoadPicture(frames[2]);
}

TEST(LiveDemo, ShadersCompiledFromTheSourcesDrawWhatTheArchiveDraws) {
  RunResult archive, live;
  const Picture packed = CaptureNear5("live_archive", "", archive);
  const Picture compiled = CaptureNear5("live_sources", "--live", live);
  ASSERT_EQ(archive.exitCode, 0) << archive.output;
  ASSERT_EQ(live.exitCode, 0) << live.output;
  EXPECT_NE(live.output.find("live: loaded the blackboard from " ORVANE_SOURCE_DIR "/data/blackboard"),
            std::string::npos)
      << live.output;
  EXPECT_EQ(live.output.find("error"), std::string::npos) << live.output;
  ASSERT_FALSE(packed.Empty() || compiled.Empty());
  EXPECT_GT(MeanBrightness(compiled), 3.0);
  EXPECT_LT(MeanDifference(packed, compiled), 0.5) << "the same compiler, the same picture";
}

TEST(LiveDemo, BrokenSourcesAreRefusedWithFileAndLineAndTheDemoPlaysOn) {
  const fs::path sources = FreshDirectory("live_broken_sources");
  fs::copy(ORVANE_SOURCE_DIR "/data/blackboard", sources / "blackboard");
  fs::copy(ORVANE_SOURCE_DIR "/data/shaders", sources / "shaders");
  std::ofstream(sources / "blackboard/99_broken.bb") << "namespace broken\n{\n  float x = ;\n}\n";
  std::ofstream(sources / "shaders/intro.text.hlsl", std::ios::app) << "\nthis is not HLSL\n";

  RunResult archive, live;
  const Picture packed = CaptureNear5("live_broken_archive", "", archive);
  const Picture played = CaptureNear5("live_broken", "--live '" + sources.string() + "'", live);
  ASSERT_EQ(live.exitCode, 0) << live.output;
  EXPECT_NE(live.output.find("live: 99_broken.bb:3: error: malformed value (parser::ParseFloat)"), std::string::npos)
      << live.output;
  EXPECT_NE(live.output.find("live: intro.text.hlsl:"), std::string::npos) << live.output;
  EXPECT_NE(live.output.find("(the archive's intro.text.hlsl is used)"), std::string::npos) << live.output;
  EXPECT_EQ(live.output.find("Unknown variable"), std::string::npos) << "the archive's values stay in force";
  ASSERT_FALSE(packed.Empty() || played.Empty());
  EXPECT_LT(MeanDifference(packed, played), 0.5) << "the archive's text shader and values draw";
}

}  // namespace
}  // namespace kelv::e2e
