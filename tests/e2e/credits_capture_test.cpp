// The credits as captured by the demo: three moments of the wave under the credit texts, each a lit picture,
// each different from the others and close to its reference, with no box drawn around the texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

// The longest straight horizontal edge in the picture: the most neighbouring columns along which
// one row is lighter (or darker) than the row above by at least two levels a channel. The letters'
// edges are a few dozen columns at most; a rectangle behind a text line, even one only a few
// levels darker than the layer around it, shows as an edge hundreds of columns long.
int LongestHorizontalEdge(const Picture& picture) {
  auto level = [&](int x, int y) {
    const uint8_t* p = &picture.rgba[(size_t(y) * picture.width + x) * 4];
    return int(p[0]) + p[1] + p[2];
  };
  int longest = 0;
  for (int y = 1; y < picture.height; ++y) {
    int run = 0;
    int runSign = 0;
    for (int x = 0; x < picture.width; ++x) {
      const int step = level(x, y) - level(x, y - 1);
      const int sign = step >= 6 ? 1 : step <= -6 ? -1 : 0;
      run = sign == 0 ? 0 : sign == runSign ? run + 1 : 1;
      runSign = sign;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

TEST(CreditsCapture, ThreeMomentsMatchTheirReferences) {
  const std::string dir = FreshDirectory("credits_capture");
  // Ten frames a second from 136 s to 144 s: the wave rolls in steps of a frame, and at one frame a
  // second it bunches into a clump no viewer sees.
  const RunResult run =
      RunInBuildDir("./orvane --capture '" + dir + "' --size 640x360 --fps 10 --from 136 --to 144");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> frames = ListFrames(dir);
  ASSERT_GE(frames.size(), 81u) << run.output;

  const size_t chosen[3] = {10, 40, 80};  // 137 s, 140 s and 144 s
  ExpectMomentsMatchReferences(frames, chosen, "credits", 4.0);
  // The text layer is cleared to a faint level that the opaque text pictures replace by black
  // inside their rectangles; unless the composite takes that level off everywhere, each text line
  // sits in a darker box.
  for (size_t frame : chosen) {
    EXPECT_LT(LongestHorizontalEdge(LoadPicture(frames[frame])), 120) << "a box around the texts at frame " << frame;
  }
}

}  // namespace
}  // namespace kelv::e2e
