// The landscape as captured by the demo: moments before and after the camera's cut at 3.5 s of
// its span, each a lit picture, different from the others and close to its reference.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

TEST(LandscapeCapture, MomentsAroundACutMatchTheirReferences) {
  const std::string dir = FreshDirectory("landscape_capture");
  // One frame a second from 22 s to 26 s (2 to 6 s into the landscape). The first frame of a run
  // that starts in the middle of the effect has taken no step yet and is still faded out.
  const RunResult run =
      RunInBuildDir("./orvane --capture '" + dir + "' --size 640x360 --fps 1 --from 22 --to 26");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> frames = ListFrames(dir);
  ASSERT_GE(frames.size(), 5u) << run.output;

  const size_t chosen[3] = {1, 3, 4};  // 23 s before the cut, 25 s and 26 s after it
  Picture pictures[3];
  for (int i = 0; i < 3; ++i) {
    pictures[i] = LoadPicture(frames[chosen[i]]);
    ASSERT_FALSE(pictures[i].Empty()) << frames[chosen[i]];
    EXPECT_EQ(pictures[i].width, 640);
    EXPECT_EQ(pictures[i].height, 360);
    EXPECT_GT(MeanBrightness(pictures[i]), 4.0) << frames[chosen[i]];
    const double difference = CompareWithGolden(pictures[i], "landscape_" + std::to_string(i + 1));
    EXPECT_GE(difference, 0.0) << "missing reference landscape_" << i + 1;
    EXPECT_LT(difference, 12.0) << frames[chosen[i]];
  }
  EXPECT_GT(MeanDifference(pictures[0], pictures[1]), 1.0);
  EXPECT_GT(MeanDifference(pictures[1], pictures[2]), 1.0);
  EXPECT_GT(MeanDifference(pictures[0], pictures[2]), 1.0);
}

}  // namespace
}  // namespace kelv::e2e
