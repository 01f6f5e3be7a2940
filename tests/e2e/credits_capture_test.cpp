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
  // Ten frames a second from 136 s to 144 s: the wave rolls in steps of a frame, and at one frame a
  // second it bunches into a clump no viewer sees.
  const RunResult run =
      RunInBuildDir("./orvane --capture '" + dir + "' --size 640x360 --fps 10 --from 136 --to 144");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::vector<std::string> frames = ListFrames(dir);
  ASSERT_GE(frames.size(), 81u) << run.output;

  const size_t chosen[3] = {10, 40, 80};  // 137 s, 140 s and 144 s
  ExpectMomentsMatchReferences(frames, chosen, "credits", 4.0);
}

}  // namespace
}  // namespace kelv::e2e
