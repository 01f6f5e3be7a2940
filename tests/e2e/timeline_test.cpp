// The whole production, captured as a user would capture it: every effect of the timeline shows
// something that moves, no pass writes NaN or infinity, and a capture can start in the middle of
// an effect.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.hpp"
#include "parser/settings_reader.hpp"

namespace kelv::e2e {
namespace {

DemoSettings ReadTimeline() {
  std::ifstream in(ORVANE_SOURCE_DIR "/data/archive/config/demo.gb");
  std::stringstream text;
  text << in.rdbuf();
  return parser::ReadSettingsText<DemoSettings>(text.str());
}

TEST(Timeline, EveryEffectShowsMovingFinitePicturesAndTheDemoEndsByItself) {
  const DemoSettings timeline = ReadTimeline();
  ASSERT_FALSE(timeline.effects.empty());
  const int fps = 10;
  const std::string dir = FreshDirectory("timeline");
  // Every pass of every effect is checked for NaN and infinity on the way: the run fails on one.
  const RunResult run = RunInBuildDir("./orvane --check-finite --capture '" + dir + "' --size 320x180 --fps 10");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("non-finite"), std::string::npos) << run.output;
  // Every blackboard name an effect read during the whole timeline exists with the type it was read as.
  EXPECT_EQ(run.output.find("Unknown variable"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Unknown expression"), std::string::npos) << run.output;
  const std::vector<std::string> frames = ListFrames(dir);

  int32_t end = 0;
  for (const EffectSetting& e : timeline.effects) end = std::max(end, e.end_time);
  // One frame per step up to the end of the timeline (the frame at the end itself is not drawn).
  EXPECT_NEAR(double(frames.size()), end / 1000.0 * fps, 2.0);

  for (const EffectSetting& effect : timeline.effects) {
    // A second in from each edge, so cross-fades and the first frames do not decide.
    const size_t first = size_t((effect.start_time / 1000.0 + 1.0) * fps);
    const size_t last = size_t((effect.end_time / 1000.0 - 1.0) * fps);
    ASSERT_LT(last, frames.size()) << effect.name;
    const size_t step = std::max<size_t>(1, (last - first) / 4);
    std::vector<Picture> samples;
    for (size_t f = first; f <= last; f += step) samples.push_back(LoadPicture(frames[f]));
    double brightest = 0, mostChange = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
      brightest = std::max(brightest, MeanBrightness(samples[i]));
      if (i > 0) mostChange = std::max(mostChange, MeanDifference(samples[i - 1], samples[i]));
    }
    EXPECT_GT(brightest, 3.0) << effect.name << " is black";
    EXPECT_GT(mostChange, 0.5) << effect.name << " does not move";
  }
}

TEST(Timeline, CaptureFromTheMiddleOfAnEffectStartsThereWithThatEffect) {
  const DemoSettings timeline = ReadTimeline();
  ASSERT_FALSE(timeline.effects.empty());
  const EffectSetting& effect = timeline.effects[timeline.effects.size() / 2];
  const double middle = (effect.start_time + effect.end_time) / 2000.0;
  const std::string dir = FreshDirectory("from_middle");
  const std::string stats = dir + "/stats.csv";
  char range[64];
  std::snprintf(range, sizeof range, "--from %.2f --to %.2f", middle, middle + 0.5);
  const RunResult run =
      RunInBuildDir("./orvane --capture '" + dir + "' --size 320x180 --fps 10 " + range + " --stats '" + stats + "'");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ListFrames(dir).size(), 6u);

  std::ifstream in(stats);
  std::string header, first;
  std::getline(in, header);
  std::getline(in, first);
  // frame,demo_time_s,effect,...
  std::stringstream fields(first);
  std::string frame, time, name;
  std::getline(fields, frame, ',');
  std::getline(fields, time, ',');
  std::getline(fields, name, ',');
  EXPECT_EQ(frame, "0");
  EXPECT_NEAR(std::stod(time), middle, 0.001);
  EXPECT_EQ(name, effect.name);
}

}  // namespace
}  // namespace kelv::e2e
