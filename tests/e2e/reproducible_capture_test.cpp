// A capture is the same on every run: two captures of the same span give the same pictures, bit
// for bit, whatever the threads' timing, for every effect. The landscape's flocks share a random
// cursor across their tasks, so its span shows any order of draws that depends on timing; the
// credits blur a layer drawn just before, so its span shows a compute pass that starts before the
// drawing is done.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.hpp"

namespace kelv::e2e {
namespace {

struct Span {
  const char* name;
  const char* from;
  const char* to;
};

class ReproducibleCapture : public ::testing::TestWithParam<Span> {};

std::vector<std::string> Capture(const Span& span, const std::string& folder) {
  const std::string dir = FreshDirectory(folder);
  const RunResult run = RunInBuildDir(std::string("./orvane --capture '") + dir + "' --size 160x90 --fps 20 --from " +
                                      span.from + " --to " + span.to);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  return ListFrames(dir);
}

TEST_P(ReproducibleCapture, TwoCapturesOfOneSpanAreIdentical) {
  const Span& span = GetParam();
  const std::vector<std::string> first = Capture(span, std::string("reproducible-") + span.name + "-1");
  const std::vector<std::string> second = Capture(span, std::string("reproducible-") + span.name + "-2");
  ExpectSameFrames(first, second, 10, std::string("the second capture of ") + span.name);
}

INSTANTIATE_TEST_SUITE_P(Effects, ReproducibleCapture,
                         ::testing::Values(Span{"intro", "3", "4"}, Span{"landscape", "21", "22"},
                                           Span{"plexus", "55", "56"}, Span{"tunnel", "85", "86"},
                                           Span{"split", "110", "111"}, Span{"credits", "133", "134"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelv::e2e
