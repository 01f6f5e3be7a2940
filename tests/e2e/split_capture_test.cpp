// The split effect as the demo plays it: one offline capture at 640x360 over three moments of
// the effect, checked against the reference frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

TEST(SplitCapture, TubesGrowOverTheSkyAsTheReferencesShow) {
  const std::string dir = FreshDirectory("split_capture");
  // The effect starts at 104 s: local times 6, 7 and 8 s.
  const RunResult run = RunInBuildDir("./orvane --capture '" + dir + "' --size 640x360 --fps 1 --from 110 --to 112");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> frames = ListFrames(dir);
  ASSERT_EQ(frames.size(), 3u) << run.output;

  std::vector<Picture> pictures;
  for (const std::string& frame : frames) pictures.push_back(LoadPicture(frame));
  for (size_t i = 0; i < pictures.size(); ++i) {
    ASSERT_FALSE(pictures[i].Empty()) << frames[i];
    EXPECT_EQ(pictures[i].width, 640);
    EXPECT_EQ(pictures[i].height, 360);
    EXPECT_GT(MeanBrightness(pictures[i]), 8.0) << frames[i];
    const double difference = CompareWithGolden(pictures[i], "split_" + std::to_string(i + 1));
    EXPECT_GE(difference, 0.0) << "no reference for " << frames[i];
    EXPECT_LT(difference, 12.0) << frames[i];
  }
  // The camera circles and the tubes grow: no two moments look alike.
  EXPECT_GT(MeanDifference(pictures[0], pictures[1]), 1.0);
  EXPECT_GT(MeanDifference(pictures[1], pictures[2]), 1.0);
}

}  // namespace
}  // namespace kelv::e2e
