// The credits as captured by the demo: three moments of the wave under the credit texts, each a lit picture,
// each different from the others and close to its reference.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

TEST(CreditsCapture, ThreeMomentsMatchTheirReferences) {
  const std::string dir = FreshDirectory("credits_capture");
  // One frame a second from 134 s to 146 s; the wave moves on between the chosen frames. The first
  // frame after the seek is not compared: its glow has been seen to come out incomplete on the
  // software rasteriser.
  const RunResult run =
      RunInBuildDir("./orvane --capture '" + dir + "' --size 640x360 --fps 1 --from 134 --to 146");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> frames = ListFrames(dir);
  ASSERT_GE(frames.size(), 13u) << run.output;

  const size_t chosen[3] = {1, 6, 12};
  ExpectMomentsMatchReferences(frames, chosen, "credits", 4.0);
}

}  // namespace
}  // namespace kelv::e2e
