// The plexus as captured by the demo: three moments a second apart while the second greeting
// springs into place in front of the turning ball, each close to its reference.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

TEST(PlexusCapture, ThreeMomentsMatchTheirReferences) {
  const std::string dir = FreshDirectory("plexus_capture");
  // Ten frames a second from local time 7 s to 9 s: the springs of the squares need a frame rate
  // near the real one to settle, and the second strip starts at 6 s.
  const RunResult run =
      RunInBuildDir("./orvane --capture '" + dir + "' --size 640x360 --fps 10 --from 55 --to 57");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> frames = ListFrames(dir);
  ASSERT_GE(frames.size(), 21u) << run.output;

  const size_t chosen[3] = {0, 10, 20};
  Picture pictures[3];
  for (int i = 0; i < 3; ++i) {
    pictures[i] = LoadPicture(frames[chosen[i]]);
    ASSERT_FALSE(pictures[i].Empty()) << frames[chosen[i]];
    EXPECT_EQ(pictures[i].width, 640);
    EXPECT_EQ(pictures[i].height, 360);
    EXPECT_GT(MeanBrightness(pictures[i]), 8.0) << frames[chosen[i]];
    const double difference = CompareWithGolden(pictures[i], "plexus_" + std::to_string(i + 1));
    EXPECT_GE(difference, 0.0) << "missing reference plexus_" << i + 1;
    EXPECT_LT(difference, 12.0) << frames[chosen[i]];
  }
  EXPECT_GT(MeanDifference(pictures[0], pictures[1]), 1.0);
  EXPECT_GT(MeanDifference(pictures[1], pictures[2]), 1.0);
  EXPECT_GT(MeanDifference(pictures[0], pictures[2]), 1.0);
}

}  // namespace
}  // namespace kelv::e2e
