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
  ExpectMomentsMatchReferences(frames, chosen, "tunnel", 4.0);
}

}  // namespace
}  // namespace kelv::e2e
