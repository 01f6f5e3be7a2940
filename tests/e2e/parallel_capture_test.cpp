// A capture rendered as spans by several processes at once gives the frames of the capture made in
// one process, byte for byte. Each case is a short stretch across the start of an effect, so that a
// span's process must play the frames before its own (the previous effect's last steps, the new
// effect's OnStart and first updates, the shared random cursors) without drawing them, exactly as
// the single process plays and draws them.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

struct Stretch {
  const char* name;
  const char* from;
  const char* to;
  double effectStart;  // seconds: some span must start after it, inside the effect
};

class ParallelCapture : public ::testing::TestWithParam<Stretch> {};

constexpr int FPS = 10;

RunResult Capture(const Stretch& stretch, const std::string& dir, const char* jobs) {
  return RunInBuildDir(std::string("./orvane --capture '") + dir + "' --size 64x36 --fps " + std::to_string(FPS) +
                       " --from " + stretch.from + " --to " + stretch.to + " --jobs " + jobs);
}

// The first frames of the spans, from the line the capture prints.
std::vector<int> SpanStarts(const std::string& output) {
  std::smatch match;
  std::vector<int> starts;
  if (!std::regex_search(output, match, std::regex("spans of the capture rendered at once, from frames ([0-9, ]+)")))
    return starts;
  const std::string list = match[1];
  const std::regex number("[0-9]+");
  for (std::sregex_iterator it(list.begin(), list.end(), number), end; it != end; ++it)
    starts.push_back(std::stoi(it->str()));
  return starts;
}

TEST_P(ParallelCapture, ThreeSpansGiveTheFramesOfOneProcess) {
  const Stretch& stretch = GetParam();
  const std::string serial = FreshDirectory(std::string("serial-") + stretch.name);
  const RunResult one = Capture(stretch, serial, "1");
  ASSERT_EQ(one.exitCode, 0) << one.output;
  const std::string parallel = FreshDirectory(std::string("parallel-") + stretch.name);
  const RunResult three = Capture(stretch, parallel, "3");
  ASSERT_EQ(three.exitCode, 0) << three.output;

  const std::vector<int> starts = SpanStarts(three.output);
  ASSERT_EQ(starts.size(), 3u) << three.output;
  const double inside = (stretch.effectStart - std::stod(stretch.from)) * FPS;
  EXPECT_GT(starts.back(), inside) << "no span starts inside " << stretch.name << ": " << three.output;
  EXPECT_GT(starts[1], 0) << three.output;
  ExpectSameFrames(ListFrames(serial), ListFrames(parallel), 30, std::string("the three spans of ") + stretch.name);
}

// The intro from the start of the timeline; every other effect from the last half second of the
// one before it.
INSTANTIATE_TEST_SUITE_P(Effects, ParallelCapture,
                         ::testing::Values(Stretch{"intro", "0", "3", 0.5}, Stretch{"landscape", "19.5", "23", 20},
                                           Stretch{"plexus", "47.5", "51", 48}, Stretch{"tunnel", "79.5", "83", 80},
                                           Stretch{"split", "103.5", "107", 104},
                                           Stretch{"credits", "131.5", "135", 132}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv::e2e
