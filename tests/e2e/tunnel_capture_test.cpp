// The tunnel as captured by the demo: three moments of its flight, each a lit picture, each
// different from the others and close to its reference.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {

namespace {

TEST(TunnelCapture, ThreeMomentsMatchTheirReferences) {
  const std::string dir = FreshDirectory("tunnel_capture");
  // Ten frames a second from 83 s to 86 s (local 3 .. 6): the ropes move with the frame time, so a
  // steady small step keeps them as the demo shows them.
  const RunResult run =
      RunInBuildDir("./orvane --capture '" + dir + "' --size 640x360 --fps 10 --from 83 --to 86");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> frames = ListFrames(dir);
  ASSERT_GE(frames.size(), 30u) << run.output;

  const size_t chosen[3] = {0, 15, 29};
  Picture pictures[3];
  for (int i = 0; i < 3; ++i) {
    pictures[i] = LoadPicture(frames[chosen[i]]);
    ASSERT_FALSE(pictures[i].Empty()) << frames[chosen[i]];
    EXPECT_EQ(pictures[i].width, 640);
    EXPECT_EQ(pictures[i].height, 360);
    EXPECT_GT(MeanBrightness(pictures[i]), 4.0) << frames[chosen[i]];
    const double difference = CompareWithGolden(pictures[i], "tunnel_" + std::to_string(i + 1));
    EXPECT_GE(difference, 0.0) << "missing reference tunnel_" << i + 1;
    EXPECT_LT(difference, 12.0) << frames[chosen[i]];
  }
  EXPECT_GT(MeanDifference(pictures[0], pictures[1]), 1.0);
  EXPECT_GT(MeanDifference(pictures[1], pictures[2]), 1.0);
  EXPECT_GT(MeanDifference(pictures[0], pictures[2]), 1.0);
}

}  // namespace
}  // namespace kelv::e2e
