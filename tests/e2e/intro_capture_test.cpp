// The intro as captured by the demo: three moments of its twenty seconds, each a lit picture,
// each different from the others and close to its reference.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

TEST(IntroCapture, ThreeMomentsMatchTheirReferences) {
  const std::string dir = FreshDirectory("intro_capture");
  // One frame a second from 3 s to 15 s: the first title alone (4 s), the second as the first has
  // faded (9 s), and the last title (15 s). The first frame after the seek is not compared: it is
  // the one frame whose glow passes have been seen to come out incomplete on the software
  // rasteriser.
  const RunResult run =
      RunInBuildDir("./orvane --capture '" + dir + "' --size 640x360 --fps 1 --from 3 --to 15");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> frames = ListFrames(dir);
  ASSERT_GE(frames.size(), 13u) << run.output;

  const size_t chosen[3] = {1, 6, 12};
  ExpectMomentsMatchReferences(frames, chosen, "intro", 4.0);
}

}  // namespace
}  // namespace kelv::e2e
