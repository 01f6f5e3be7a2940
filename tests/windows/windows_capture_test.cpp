// The Windows version under Wine draws what the Linux build draws: the moments the picture tests
// check of each effect, captured by both builds over the same span, frame against frame within
// the picture tests' tolerance.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

struct Moments {
  const char* effect;
  const char* span;  // as the effect's picture test captures it
  size_t chosen[3];
};

const Moments MOMENTS[] = {
    {"intro", "--fps 1 --from 3 --to 15", {1, 6, 12}},
    {"plexus", "--fps 10 --from 55 --to 57", {0, 10, 20}},
    {"landscape", "--fps 10 --from 22 --to 26", {10, 30, 40}},
    {"tunnel", "--fps 10 --from 83 --to 86", {0, 15, 29}},
    {"split", "--fps 30 --from 104 --to 110", {120, 150, 180}},
    {"credits", "--fps 10 --from 136 --to 144", {10, 40, 80}},
};

class WindowsCapture : public testing::TestWithParam<Moments> {};

TEST_P(WindowsCapture, MatchesTheLinuxBuild) {
  const Moments& moments = GetParam();
  const std::string effect = moments.effect;
  const std::string options = std::string(" --size 640x360 ") + moments.span;
  const std::string linuxDir = FreshDirectory("linux_" + effect);
  const std::string windowsDir = FreshDirectory("windows_" + effect);

  const RunResult linuxRun = RunInBuildDir("./orvane --capture '" + linuxDir + "'" + options);
  ASSERT_EQ(linuxRun.exitCode, 0) << linuxRun.output;
  // Wine shows the Linux file system as drive Z:.
  const std::string windowsCommand = "wine orvane.exe --capture 'Z:" + windowsDir + "'" + options;
  // Wine draws even a hidden window through the X display.
  const RunResult windowsRun = RunInBuildDir("cd '" ORVANE_WINDOWS_DIR "' && " + windowsCommand, Display::Shown);
  ASSERT_EQ(windowsRun.exitCode, 0) << windowsRun.output;

  const std::vector<std::string> linuxFrames = ListFrames(linuxDir), windowsFrames = ListFrames(windowsDir);
  ASSERT_EQ(windowsFrames.size(), linuxFrames.size()) << windowsRun.output;
  for (size_t index : moments.chosen) {
    ASSERT_LT(index, linuxFrames.size()) << effect;
    const Picture onLinux = LoadPicture(linuxFrames[index]), onWindows = LoadPicture(windowsFrames[index]);
    ASSERT_FALSE(onWindows.Empty()) << windowsFrames[index];
    ASSERT_EQ(onWindows.width, onLinux.width);
    ASSERT_EQ(onWindows.height, onLinux.height);
    const BlockDifference difference = CompareBlocks(onWindows, onLinux);
    const std::string pair = windowsFrames[index] + " against " + linuxFrames[index];
    EXPECT_LT(difference.mean, PICTURE_MEAN_TOLERANCE) << pair;
    EXPECT_LT(difference.worst, PICTURE_WORST_TOLERANCE) << pair;
  }
}

std::string EffectName(const testing::TestParamInfo<Moments>& info) { return info.param.effect; }
INSTANTIATE_TEST_SUITE_P(Effects, WindowsCapture, testing::ValuesIn(MOMENTS), EffectName);

}  // namespace
}  // namespace kelv::e2e
