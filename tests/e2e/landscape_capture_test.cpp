// The landscape as captured by the demo: moments before and after the camera's cut at 3.5 s of
// its span, each a lit picture, different from the others and close to its reference, and the
// fade through black at the cut.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

// The brightest red, green or blue value of the picture.
int BrightestChannel(const Picture& picture) {
  int brightest = 0;
  for (size_t i = 0; i < picture.rgba.size(); i += 4) {
    brightest = std::max({brightest, int(picture.rgba[i]), int(picture.rgba[i + 1]), int(picture.rgba[i + 2])});
  }
  return brightest;
}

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

  // The picture fades through black over the second around the cut, highlights included: half-way
  // (23 s) nothing is brighter than half of white, at the cut (23.5 s) all is black, and a second
  // after it (25 s) the highlights are back.
  const int halfWay = BrightestChannel(LoadPicture(frames[10]));
  EXPECT_LE(halfWay, 255 / 2 + 2);
  EXPECT_LE(BrightestChannel(LoadPicture(frames[15])), 2);
  EXPECT_GT(BrightestChannel(LoadPicture(frames[30])), halfWay);
}

}  // namespace
}  // namespace kelv::e2e
