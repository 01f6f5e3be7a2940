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
  ExpectMomentsMatchReferences(frames, chosen, "plexus", 8.0);
}

}  // namespace
}  // namespace kelv::e2e
