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

// Whether a command sees the display server the tests run under. Captures need none, and run
// without one as on a render server; a window needs one.
enum class Display { Hidden, Shown };

// Runs the shell command line in the build directory; output captured.
RunResult RunInBuildDir(const std::string& commandLine, Display display = Display::Hidden);

// A fresh empty directory inside the running test's own temporary folder (common/temp_folder.hpp):
// removed when the test passes, kept and named when it fails.
std::string FreshDirectory(const std::string& name);

Picture LoadPicture(const std::string& path);
std::vector<std::string> ListFrames(const std::string& directory);  // frame_*.png, sorted
// Expects two captures' frames (as ListFrames gives them) to be as many, at least `atLeast`, and
// equal byte for byte; `second` names the second capture in a failure.
void ExpectSameFrames(const std::vector<std::string>& first, const std::vector<std::string>& second,
                      size_t atLeast, const std::string& secondName);

// Mean of the RGB channels over the picture, 0..255.
double MeanBrightness(const Picture& picture);
// Mean absolute difference of the RGB channels, 0..255 (pictures of equal size).
double MeanDifference(const Picture& a, const Picture& b);
// How two pictures of equal size differ, averaged over blocks of about 20x20 pixels (32 across, 18
// down): averaging forgives small rasteriser differences (a shifted edge, a different rounding);
// the worst block still sees anything that changes one part of the picture, such as a missing
// title over an otherwise unchanged scene. Both 0..255.
struct BlockDifference {
  double mean = 255;
  double worst = 255;
};
BlockDifference CompareBlocks(const Picture& a, const Picture& b);

// How far a frame may be from the picture it should match: the rasteriser's small differences stay
// well inside, while a missing title or wall over an unchanged scene changes a few blocks by 40 or
// more.
constexpr double PICTURE_MEAN_TOLERANCE = 3.0;
constexpr double PICTURE_WORST_TOLERANCE = 16.0;

// Compares a frame with tests/golden/<name>.png. With ORVANE_UPDATE_GOLDEN=1 in the environment the
// reference is (re)written from the frame instead and the comparison passes. False when the
// reference is missing.
bool CompareWithGolden(const Picture& frame, const std::string& name, BlockDifference& difference);

// Checks three captured frames of an effect: each a lit 640x360 picture (mean brightness above
// minBrightness), close to its reference <effect>_1..3 everywhere, and each different from the
// others.
void ExpectMomentsMatchReferences(const std::vector<std::string>& frames, const size_t (&chosen)[3],
                                  const std::string& effect, double minBrightness);

}  // namespace kelv::e2e
