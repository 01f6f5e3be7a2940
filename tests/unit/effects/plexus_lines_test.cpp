/*
 * Each test hands PlexusLineBuilder points and rows of candidate neighbours, then checks the line
 * list it writes, where two consecutive vertices make one line. Most tests go through the
 * fixture's Build, which flattens the rows into a padded table and checks the unused end of the
 * output buffer as well as the result. Two tests call the builder directly because they need a raw
 * table or exhausted scratch memory. The builder works in scratch memory, so that must be set up
 * before a build. One builder serves a whole test, which lets the last test compare it with new
 * ones.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/scratch.hpp"
#include "effects/plexus_lines.hpp"
#include "support/random.hpp"

namespace kelv {
namespace {

// The scratch memory lives outside the fixture, so it is reset on both sides of a test and one
// test's allocations cannot starve the next. The builder is a member, and gtest makes a new
// fixture for each test, so its state carries over between builds but not between tests.
class PlexusLines : public ::testing::Test {
 protected:
  void SetUp() override {
    ScratchInit();
    ScratchReset();
  }
  void TearDown() override { ScratchReset(); }

  // Runs the builder over points with the given rows (rowStride = the longest row, padded with
  // -1), into a buffer with room for `capacity` vertices. Every build of a test goes through the
  // same builder, as every frame of an effect does, unless another is named.
  std::vector<vec3> Build(const std::vector<vec3>& points, const std::vector<std::vector<int32_t>>& rowLists,
                          const PlexusSettings& settings, int32_t capacity = 1024, PlexusLineBuilder* other = nullptr) {
    // Starting at 1 keeps a table of empty lists one entry wide, with -1 for each point. The lists
    // {2}, {2, 3}, {}, {} give stride 2 and the table 2 -1, 2 3, -1 -1, -1 -1.
    size_t stride = 1;
    for (const auto& row : rowLists) stride = std::max(stride, row.size());
    std::vector<int32_t> rows(points.size() * stride, -1);
    for (size_t i = 0; i < rowLists.size(); ++i)
      for (size_t k = 0; k < rowLists[i].size(); ++k) rows[i * stride + k] = rowLists[i][k];
    // The extra element lies beyond the capacity passed to the builder, so a write one place too
    // far shows up even when the buffer is full or the capacity is 0.
    std::vector<vec3> out(size_t(capacity) + 1, SENTINEL);
    const int32_t v = (other ? *other : builder).Build(out.data(), capacity, points.data(), int32_t(points.size()), rows.data(),
                                    int32_t(stride), settings);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, capacity);
    EXPECT_EQ(v % 2, 0);
    // Everything from the returned count on must be untouched, including places still within the
    // capacity. This works because no test uses a point equal to SENTINEL.
    for (size_t i = size_t(v); i < out.size(); ++i) EXPECT_TRUE(Same(out[i], SENTINEL)) << "written past " << v;
    out.resize(size_t(v));
    return out;
  }

  static bool Same(vec3 a, vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
  static constexpr vec3 SENTINEL = {-12345.0f, 0.0f, 0.0f};
  PlexusLineBuilder builder;
};

TEST_F(PlexusLines, RowStartingWithThePointItselfNeverJoinsItToItself) {
  const std::vector<vec3> points = {{0, 0, 0}, {1, 0, 0}};
  const auto out = Build(points, {{0, 1}, {1, 0}}, PlexusSettings{});
  ASSERT_EQ(out.size(), 2u);  // one line, and only from the first point of the pair
  EXPECT_TRUE(Same(out[0], points[0]));
  EXPECT_TRUE(Same(out[1], points[1]));
}

TEST_F(PlexusLines, PairJoinedFromItsFirstPointIsNotJoinedAgain) {
  const std::vector<vec3> points = {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}};
  // Every point lists every other: three pairs, each joined exactly once.
  const auto out = Build(points, {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}}, PlexusSettings{});
  ASSERT_EQ(out.size(), 6u);
  int joined[3][3] = {};
  // Maps an output vertex back to its input point. The -1 for an unknown vertex is caught by the
  // assertions below before it can index the table.
  auto indexOf = [&](vec3 p) {
    for (int i = 0; i < 3; ++i)
      if (Same(p, points[i])) return i;
    return -1;
  };
  for (size_t l = 0; l < out.size(); l += 2) {
    const int a = indexOf(out[l]), b = indexOf(out[l + 1]);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Ordering the two indices counts a line from 0 to 1 and one from 1 to 0 in the same cell, so
    // a pair joined from both ends would show as 2.
    ++joined[std::min(a, b)][std::max(a, b)];
  }
  EXPECT_EQ(joined[0][1], 1);
  EXPECT_EQ(joined[0][2], 1);
  EXPECT_EQ(joined[1][2], 1);
}

TEST_F(PlexusLines, NearlyEqualDistancesGoToThePointWithFewerLines) {
  // Point 0 first joins point 2, so point 2 has a line when point 1 chooses between point 2 at
  // 5.000 and point 3 at 5.005.
  const std::vector<vec3> points = {{5, 0, 3}, {0, 0, 0}, {5, 0, 0}, {0, 5.005f, 0}};
  struct Case {
    float eps;
    vec3 expectedPartner;
  };
  // The two candidates differ by 0.005, which is within an eps of 0.01 but not of 0.001. The
  // squared distances, 25 and 25.050025, differ by more than either eps, so the first case also
  // requires eps to apply to plain distances.
  for (const Case& c : {Case{0.01f, points[3]}, Case{0.001f, points[2]}}) {
    PlexusSettings settings;
    settings.eps = c.eps;
    settings.num_nearest = 1;
    const auto out = Build(points, {{2}, {2, 3}, {}, {}}, settings);
    // Point 0's line takes vertices 0 and 1, so point 1's choice is in vertices 2 and 3. Points 2
    // and 3 have empty rows and start nothing.
    ASSERT_EQ(out.size(), 4u) << "eps " << c.eps;
    EXPECT_TRUE(Same(out[2], points[1]));
    EXPECT_TRUE(Same(out[3], c.expectedPartner)) << "eps " << c.eps;
  }
}

TEST_F(PlexusLines, OnlyDistancesWithinMinAndMaxAreJoined) {
  PlexusSettings settings;
  settings.min_dist = 1.0f;
  settings.max_dist = 10.0f;
  struct Case {
    float distance;
    bool joined;
  };
  // Both limits are inclusive. The points lie on one axis, so the distances at the limits are
  // exact and need no tolerance.
  for (const Case& c : {Case{0.5f, false}, Case{1.0f, true}, Case{5.0f, true}, Case{10.0f, true}, Case{10.5f, false}}) {
    const auto out = Build({{0, 0, 0}, {c.distance, 0, 0}}, {{1}, {0}}, settings);
    EXPECT_EQ(out.size(), c.joined ? 2u : 0u) << "distance " << c.distance;
  }
}

TEST_F(PlexusLines, EachPointStartsAtMostNumNearestLines) {
  int32_t cursor = 0;
  std::vector<vec3> points(60);
  for (vec3& p : points) {
    p.x = DrawRandom(Random().uniform, cursor) * 100.0f;
    p.y = DrawRandom(Random().uniform, cursor) * 100.0f;
    p.z = DrawRandom(Random().uniform, cursor) * 100.0f;
  }
  std::vector<std::vector<int32_t>> rows(points.size());
  // Row i holds i itself, then the other points in cyclic order, so all 60 points are candidates
  // and only the limit on lines per point holds the builder back.
  for (size_t i = 0; i < points.size(); ++i)
    for (size_t m = 0; m < points.size(); ++m) rows[i].push_back(int32_t((i + m) % points.size()));
  PlexusSettings settings;
  settings.num_neighbours = 60;
  settings.max_dist = 1000.0f;
  const auto out = Build(points, rows, settings);
  // Two lines per point at two vertices each give at most 240 vertices for 60 points. More than
  // 120 means that points start more than one line on average, so the upper bound is really put to
  // the test.
  EXPECT_GT(out.size(), 2 * points.size());
  EXPECT_LE(out.size(), 4 * points.size());
  std::vector<int> started(points.size(), 0);  // the first vertex of a line is the point that started it
  for (size_t l = 0; l + 1 < out.size(); l += 2) {
    EXPECT_FALSE(Same(out[l], out[l + 1]));
    // Points are recognised by position, so the count relies on no two of them coinciding.
    for (size_t i = 0; i < points.size(); ++i)
      if (Same(out[l], points[i])) ++started[i];
  }
  for (size_t i = 0; i < points.size(); ++i) EXPECT_LE(started[i], 2) << "point " << i;
}

TEST_F(PlexusLines, StopsAtTheCallersCapacity) {
  const std::vector<vec3> points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const std::vector<std::vector<int32_t>> rows = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
  PlexusSettings settings;
  settings.num_nearest = 3;
  EXPECT_EQ(Build(points, rows, settings, 64).size(), 12u);  // all six pairs
  // Clearing the lowest bit rounds down to whole lines: capacities 0, 1, 3 and 5 allow 0, 0, 2 and
  // 4 vertices. An odd last place stays unwritten, as half a line would pair up with the wrong
  // vertex.
  for (int32_t capacity : {0, 1, 3, 5})
    EXPECT_EQ(Build(points, rows, settings, capacity).size(), size_t(capacity & ~1)) << capacity;
}

TEST_F(PlexusLines, ReadsNoRowEntryPastItsStrideAndSkipsUnknownPoints) {
  const std::vector<vec3> points = {{0, 0, 0}, {1, 0, 0}};
  const std::vector<int32_t> rows = {7, 1, -5, 0};  // stride 2; 7 and -5 name no point
  PlexusSettings settings;
  // Ten neighbours are asked for but a row holds two, so the stride has to win; otherwise point 0
  // would read on into point 1's row and point 1 past the table. An unknown index is skipped
  // without ending the row: point 0 passes over 7 and joins 1, then point 1 passes over -5 and
  // finds that pair already joined.
  settings.num_neighbours = 10;
  std::vector<vec3> out(8);
  EXPECT_EQ(builder.Build(out.data(), 8, points.data(), 2, rows.data(), 2, settings), 2);
}

TEST_F(PlexusLines, WritesNothingWhenTheScratchMemoryIsExhausted) {
  // Leaves at most 16 bytes. The two points would otherwise give a line, so the 0 comes from the
  // failed allocation.
  ASSERT_NE(ScratchAlloc(SCRATCH_CAPACITY - 16), nullptr);
  const std::vector<vec3> points = {{0, 0, 0}, {1, 0, 0}};
  const std::vector<int32_t> rows = {1, -1, 0, -1};
  std::vector<vec3> out(4);
  EXPECT_EQ(builder.Build(out.data(), 4, points.data(), 2, rows.data(), 2, PlexusSettings{}), 0);
}

// Sets of changing size through one builder: each build's lines are those of a builder that has
// never built anything, whatever the builds before it joined, a build cut short by the capacity
// included.
TEST_F(PlexusLines, EveryBuildIsAsIfTheFirstWhateverCameBefore) {
  int32_t cursor = 0;
  std::vector<vec3> all(80);
  for (vec3& p : all) {
    p.x = DrawRandom(Random().uniform, cursor) * 100.0f;
    p.y = DrawRandom(Random().uniform, cursor) * 100.0f;
    p.z = DrawRandom(Random().uniform, cursor) * 100.0f;
  }
  PlexusSettings settings;
  settings.num_neighbours = 80;
  settings.max_dist = 1000.0f;
  struct Case {
    size_t count;
    int32_t capacity;
  };
  // Shrinking from 80 to 30 points and growing again would expose marks left from a different set
  // size, since a stale mark suppresses a line. Capacity 37 ends a build after at most 36
  // vertices, and the full build after it must not notice.
  for (const Case& c : {Case{80, 1024}, Case{30, 1024}, Case{80, 1024}, Case{80, 37}, Case{80, 1024}, Case{31, 1024}}) {
    const std::vector<vec3> points(all.begin(), all.begin() + ptrdiff_t(c.count));
    std::vector<std::vector<int32_t>> rows(c.count);
    // Rows start at 7 * i, so a point's own index usually stands somewhere inside its row instead
    // of first: with 80 points, row 1 starts at 7 and reaches 1 at m = 74.
    for (size_t i = 0; i < c.count; ++i)
      for (size_t m = 0; m < c.count; ++m) rows[i].push_back(int32_t((i * 7 + m) % c.count));
    const std::vector<vec3> lines = Build(points, rows, settings, c.capacity);
    PlexusLineBuilder first;
    // The reference gets the same capacity, so a build that is cut short must stop at the same
    // vertex.
    const std::vector<vec3> expected = Build(points, rows, settings, c.capacity, &first);
    ASSERT_EQ(lines.size(), expected.size()) << c.count << " points";
    for (size_t v = 0; v < lines.size(); ++v) ASSERT_TRUE(Same(lines[v], expected[v])) << "vertex " << v;
  }
}

}  // namespace
}  // namespace kelv
