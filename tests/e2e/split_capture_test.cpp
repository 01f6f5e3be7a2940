// The split effect as a viewer sees it: captured from its start at 30 frames a second, so every
// tube adds its rings as it grows and wanders, and checked at three moments against references.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

TEST(SplitCapture, TubesGrowOverTheSkyAsTheReferencesShow) {
  const std::string dir = FreshDirectory("split_capture");
  // The effect starts at 104 s. A tube adds at most one ring a frame: far fewer frames a second
  // would skip most rings and draw the tubes as straight sticks.
  const RunResult run = RunInBuildDir("./orvane --capture '" + dir + "' --size 640x360 --fps 30 --from 104 --to 110");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> frames = ListFrames(dir);
  ASSERT_GE(frames.size(), 181u) << run.output;

  const size_t chosen[3] = {120, 150, 180};  // 4, 5 and 6 s into the effect
  ExpectMomentsMatchReferences(frames, chosen, "split", 8.0);
}

}  // namespace
}  // namespace kelv::e2e
