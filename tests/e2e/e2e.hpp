#pragma once
// Helpers for end-to-end tests: run the demo or a tool from the build directory, read captured
// frames, and compare them with reference pictures in tests/golden.

#include <cstdint>
#include <string>
#include <vector>

namespace kelv::e2e {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  bool Empty() const { return rgba.empty(); }
};

struct RunResult {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

// Runs the shell command line in the build directory; output captured.
RunResult RunInBuildDir(const std::string& commandLine);

// A fresh empty directory under the build directory's test area.
std::string FreshDirectory(const std::string& name);

Picture LoadPicture(const std::string& path);
std::vector<std::string> ListFrames(const std::string& directory);  // frame_*.png, sorted

// Mean of the RGB channels over the picture, 0..255.
double MeanBrightness(const Picture& picture);
// Mean absolute difference of the RGB channels, 0..255 (pictures of equal size).
double MeanDifference(const Picture& a, const Picture& b);
// Mean absolute difference after averaging both into 16x16 blocks: robust to small rasteriser
// differences (a shifted edge, a different rounding), sensitive to a changed picture.
double BlockDifference(const Picture& a, const Picture& b);

// Compares a frame with tests/golden/<name>.png. With ORVANE_UPDATE_GOLDEN=1 in the environment the
// reference is (re)written from the frame instead and the comparison passes. Returns the block
// difference, or a negative value when the reference is missing.
double CompareWithGolden(const Picture& frame, const std::string& name);

// Checks three captured frames of an effect: each a lit 640x360 picture (mean brightness above
// minBrightness), close to its reference <effect>_1..3, and each different from the others.
void ExpectMomentsMatchReferences(const std::vector<std::string>& frames, const size_t (&chosen)[3],
                                  const std::string& effect, double minBrightness);

}  // namespace kelv::e2e
