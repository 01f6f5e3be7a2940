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
  // Ten frames a second from 22 s to 26 s (2 to 6 s into the landscape), so the terrain streams
  // around the camera as it does in playback.
  const RunResult run =
      RunInBuildDir("./orvane --capture '" + dir + "' --size 640x360 --fps 10 --from 22 --to 26");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> frames = ListFrames(dir);
  ASSERT_GE(frames.size(), 41u) << run.output;

  const size_t chosen[3] = {10, 30, 40};  // 23 s before the cut, 25 s and 26 s after it
  ExpectMomentsMatchReferences(frames, chosen, "landscape", 4.0);
}

}  // namespace
}  // namespace kelv::e2e
