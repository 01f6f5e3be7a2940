// The capture's progress line: what it says, and how often it says it on a terminal and in a log.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture/progress_line.hpp"

namespace kelv {
namespace {

TEST(ProgressText, SaysFrameDemoTimeRateAndTimeLeft) {
  struct Case {
    int64_t done, total;
    double demo, elapsed;
    const char* text;
  };
  const Case cases[] = {
      {0, 780, 0.0, 0.0, "frame 0/780  demo 0.00 s  0.0 fps  --:-- left"},
      {120, 780, 24.0, 40.0, "frame 120/780  demo 24.00 s  3.0 fps  3:40 left"},
      {780, 780, 155.8, 260.0, "frame 780/780  demo 155.80 s  3.0 fps  0:00 left"},
      {10, 5, 2.0, 1.0, "frame 10/5  demo 2.00 s  10.0 fps  0:00 left"},  // an estimate too low
      {1, 3601, 0.2, 1.0, "frame 1/3601  demo 0.20 s  1.0 fps  60:00 left"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressText(c.done, c.total, c.demo, c.elapsed), c.text);
}

// What the line printed, given updates at these times.
std::string Printed(bool inPlace, const std::vector<std::pair<std::string, double>>& updates) {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  ProgressLine line(out, inPlace);
  for (const auto& [update, now] : updates) line.Update(update, now);
  line.End();
  std::fclose(out);
  std::string printed(text, size);
  std::free(text);
  return printed;
}

TEST(ProgressLine, RewritesInPlaceOnATerminalAndPrintsSparseLinesElsewhere) {
  const std::vector<std::pair<std::string, double>> updates = {
      {"frame 1", 0.0}, {"frame 2", 0.05}, {"frame 30", 1.0}, {"frame 3", 2.0}, {"frame 400", 5.5}, {"frame 5", 6.0}};
  // A shorter text blanks what the longer one before it left.
  EXPECT_EQ(Printed(true, updates), "\rframe 1\rframe 30\rframe 3 \rframe 400\rframe 5  \n");
  EXPECT_EQ(Printed(false, updates), "frame 1\nframe 400\n");
  EXPECT_EQ(Printed(true, {}), "") << "no progress, no empty line";
}

}  // namespace
}  // namespace kelv
