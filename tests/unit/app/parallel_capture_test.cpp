/*
 * Checks the planning behind a capture split over several processes: where the frames are cut, how
 * many processes run and which arguments each one gets. Cuts are judged by a cost model restated
 * here, in which a later span also pays for the frames before it. The arguments are compared as
 * whole lists, since the child process parses them again as its command line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/parallel_capture.hpp"

namespace kelv {
namespace {

// A span pays a fixed price for its process, the unseen cost of each frame before it and the
// render cost of its own frames. With process 1, unseen 0.5 and render 1, the span {6, 10} costs 1
// + 3 + 4 = 8.
double SpanCost(const std::vector<double>& render, const std::vector<double>& unseen, Span span, double process) {
  double cost = process;
  for (int64_t k = 0; k < span.first; ++k) cost += unseen[size_t(k)];
  for (int64_t k = span.first; k < span.end; ++k) cost += render[size_t(k)];
  return cost;
}

TEST(CutIntoSpans, CoversEveryFrameInOrderAndBalancesTheCost) {
  struct Case {
    const char* what;
    std::vector<double> render, unseen;
    int spans;
    double process;
    std::vector<Span> expected;  // empty: only the general properties are checked
  };
  const std::vector<double> flat(12, 1.0), none(12, 0.0);
  // Four frames of cost 10 between cheap ones, so equal frame counts would not give equal costs.
  std::vector<double> heavyMiddle(12, 1.0);
  for (int k = 4; k < 8; ++k) heavyMiddle[size_t(k)] = 10.0;
  const std::vector<Case> cases = {
      {"equal frames, nothing to replay", flat, none, 3, 0, {{0, 4}, {4, 8}, {8, 12}}},
      {"one span", flat, none, 1, 5, {{0, 12}}},
      {"more spans than frames", std::vector<double>(2, 1.0), std::vector<double>(2, 0.0), 5, 0, {{0, 1}, {1, 2}}},
      {"costly frames get short spans", heavyMiddle, none, 4, 0, {}},
      {"replaying makes later spans shorter", flat, std::vector<double>(12, 0.5), 3, 1, {}},
  };
  for (const Case& c : cases) {
    const std::vector<Span> spans = CutIntoSpans(c.render, c.unseen, c.spans, c.process);
    // Where several cuts may be equally good, no exact list is given and the properties below
    // decide.
    if (!c.expected.empty()) {
      EXPECT_EQ(spans, c.expected) << c.what;
    }
    ASSERT_FALSE(spans.empty()) << c.what;
    // Fewer spans than requested are allowed: two frames cannot fill five spans without empty
    // ones.
    EXPECT_LE(spans.size(), size_t(c.spans)) << c.what;
    EXPECT_EQ(spans.front().first, 0) << c.what;
    EXPECT_EQ(spans.back().end, int64_t(c.render.size())) << c.what;
    for (size_t s = 0; s < spans.size(); ++s) {
      // The end is exclusive. No span is empty, and each begins where the one before ended, so no
      // frame is lost or rendered twice.
      EXPECT_LT(spans[s].first, spans[s].end) << c.what;
      if (s > 0) {
        EXPECT_EQ(spans[s].first, spans[s - 1].end) << c.what;
      }
    }
  }
  // No other cut into as many spans has a cheaper costliest span: moving any boundary by one frame
  // never lowers the maximum.
  for (const Case& c : cases) {
    std::vector<Span> spans = CutIntoSpans(c.render, c.unseen, c.spans, c.process);
    // The slowest process decides when the capture is finished, so a cut is as good as its
    // costliest span.
    auto worst = [&](const std::vector<Span>& cut) {
      double most = 0;
      for (const Span& span : cut) most = std::max(most, SpanCost(c.render, c.unseen, span, c.process));
      return most;
    };
    const double best = worst(spans);
    for (size_t s = 1; s < spans.size(); ++s) {
      for (const int64_t shift : {-1, 1}) {
        std::vector<Span> moved = spans;
        moved[s].first += shift;
        moved[s - 1].end += shift;
        // Skips shifts that would empty one of the two neighbouring spans.
        if (moved[s].first <= moved[s - 1].first || moved[s].first >= moved[s].end) continue;
        // The small allowance absorbs floating-point rounding when two cuts cost the same.
        EXPECT_GE(worst(moved) + 1e-6, best) << c.what << ", boundary " << s << " moved by " << shift;
      }
    }
  }
}

// The arguments are the available memory, the memory one job needs and the core count. The smaller
// limit wins: 6 GiB at 1 GiB each gives 6 jobs although 15 cores are there, while 20 GiB is held
// to 15.
TEST(DefaultJobs, TheCoresOrWhatTheMemoryHolds) {
  const uint64_t GiB = uint64_t(1) << 30;
  EXPECT_EQ(DefaultJobs(20 * GiB, GiB, 15), 15);
  EXPECT_EQ(DefaultJobs(6 * GiB, GiB, 15), 6);
  EXPECT_EQ(DefaultJobs(GiB / 2, GiB, 15), 1);  // never none
  EXPECT_EQ(DefaultJobs(20 * GiB, GiB, 2), 2);
}

TEST(SpanArguments, TheCaptureWithoutItsVideoAndWithTheSpan) {
  CommandLine cl;
  cl.captureDir = "/out/frames";
  cl.captureVideo = "/out/demo.mp4";
  cl.width = 64;
  cl.height = 36;
  cl.captureFps = 10;
  // 0.1 has no exact binary form. Written with 17 significant digits, it reads back as the same
  // double, so the child's frame times match the parent's.
  cl.fromSeconds = 0.1;
  cl.toSeconds = 3;
  const std::vector<std::string> middle = SpanArguments(cl, "/bin/orvane", Span{10, 20}, false, "/tmp/s", true);
  const std::vector<std::string> expected = {"/bin/orvane", "--size", "64x36", "--fps", "10", "--from",
                                             "0.10000000000000001", "--to", "3", "--capture", "/out/frames",
                                             "--span", "10", "20", "--span-spool", "/tmp/s", "--span-raw"};
  EXPECT_EQ(middle, expected);
  const std::vector<std::string> last = SpanArguments(cl, "/bin/orvane", Span{20, 30}, true, "/tmp/s", false);
  EXPECT_EQ(std::find(last.begin(), last.end(), "--capture-video"), last.end());
  // Counted from the back: the spool folder, its option, then the span's end. This holds because
  // the raw flag is false here and adds no argument after the folder.
  EXPECT_EQ(last[last.size() - 3], "-1");  // the last span runs to where the capture ends
  EXPECT_EQ(last.back(), "/tmp/s");
}

}  // namespace
}  // namespace kelv
