/*
 * Checks the stages that make up the plexus ball, alone and chained. FillDirectionTable makes
 * smoothed random directions, and UpdatePoints uses them with the sphere and deform settings to
 * place the points. BuildNeighbourRows lists, for each point, all points in order of closeness on
 * the grid. PlexusLineBuilder turns points and rows into lines, so both must come from the same
 * SphereSettings or the indices would not match. The last test covers the rotation angle and the
 * world matrix.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/scratch.hpp"
#include "effects/plexus_lines.hpp"
#include "effects/plexus_shapes.hpp"
#include "support/random.hpp"

namespace kelv {
namespace {

// Each test starts from the same directions, blurred with radius 10 from cursor 0. The points are
// overwritten by each UpdatePoints call, so a test reads them before the next one.
class PlexusShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    ScratchInit();
    ScratchReset();
    int32_t cursor = 0;
    FillDirectionTable(directions, 10.0f, cursor);
  }
  void TearDown() override { ScratchReset(); }

  DirectionTable directions = {};
  std::unique_ptr<PlexusPoints> points = std::make_unique<PlexusPoints>();
};

// Exact on purpose: it is used where points must coincide bit for bit, while computed positions
// are compared with a tolerance.
bool Same(vec3 a, vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The unsmoothed directions the table is made from, drawn as the table draws them.
std::vector<vec3> RawDirections(int32_t cursor) {
  // The cursor is a copy, so the caller's does not move. The first draw goes to z and the third to
  // x; swapping them would give other directions than the table's. Each component is mapped from
  // 0..1 to -1..1 before normalising.
  std::vector<vec3> d(DIRECTION_TABLE_SIZE);
  for (vec3& v : d) {
    const float u1 = DrawRandom(Random().uniform, cursor);
    const float u2 = DrawRandom(Random().uniform, cursor);
    const float u3 = DrawRandom(Random().uniform, cursor);
    v = Normalize({2 * u3 - 1, 2 * u2 - 1, 2 * u1 - 1});
  }
  return d;
}

TEST(PlexusDirections, EachEntryIsTheFractionalBoxMeanOfItsCircularNeighbours) {
  const std::vector<vec3> d = RawDirections(0);
  // The remainder of a negative number is negative in C++, hence the second step: -11 becomes -11,
  // then 1013, the entry eleven before the start of the circle.
  auto at = [&](int32_t i) { return d[size_t(((i % 1024) + 1024) % 1024)]; };
  for (float r : {0.0f, 2.5f, 10.0f}) {
    DirectionTable table = {};
    int32_t cursor = 0;
    FillDirectionTable(table, r, cursor);
    EXPECT_EQ(cursor, 3 * 1024);
    const int32_t R = int32_t(r);
    const float f = r - float(R);
    // At radius 10 the window reaches 11 entries to each side, so 0, 1 and 7 wrap at the start,
    // 1020 and 1023 at the end, and 500 not at all.
    for (int32_t j : {0, 1, 7, 500, 1020, 1023}) {
      // blur 10: the plain mean of 21 consecutive directions; blur 2.5: five taps and half of the
      // next on either side, over 6.
      vec3 sum = {0, 0, 0};
      for (int32_t k = -R; k <= R; ++k) sum += at(j + k);
      sum += f * (at(j + R + 1) + at(j - R - 1));
      // The mean is not normalised again, so a smoothed entry may be shorter than 1. Radius 0
      // divides by 1 and leaves the raw direction.
      const vec3 expected = sum * (1.0f / (2.0f * r + 1.0f));
      EXPECT_NEAR(table[j].x, expected.x, 1e-4f) << "r " << r << " j " << j;
      EXPECT_NEAR(table[j].y, expected.y, 1e-4f) << "r " << r << " j " << j;
      EXPECT_NEAR(table[j].z, expected.z, 1e-4f) << "r " << r << " j " << j;
    }
  }
}

TEST(PlexusDirections, OddRadiiGiveFiniteDirections) {
  // For -0.5 the divisor 2r + 1 is exactly 0, for -3 it is negative, and 5000 is wider than the
  // whole table of 1024.
  for (float r : {-3.0f, -0.5f, 5000.0f, NAN}) {
    DirectionTable table = {};
    int32_t cursor = 0;
    FillDirectionTable(table, r, cursor);
    // One infinite or NaN component makes the sum non-finite too, so a single check covers all
    // three.
    for (const vec3& v : table) ASSERT_TRUE(std::isfinite(v.x + v.y + v.z)) << "r " << r;
  }
}

TEST_F(PlexusShapes, DefaultSphereHas1092PointsOnShrinkingShellsWithCoincidentUpperPoles) {
  const SphereSettings sphere;  // radius 600, 13 slices, 6 stacks, 14 layers
  UpdatePoints(*points, sphere, DeformSettings{}, directions);
  ASSERT_EQ(points->count, 1092);
  for (int32_t layer = 0; layer < 14; ++layer) {
    const float radius = 600.0f - float(layer) * 600.0f / 14.0f;
    // A shell has 13 * 6 = 78 points, and point (layer, slice, stack) is at layer * 78 + slice * 6
    // + stack. Stack 0 is the upper pole and stack 5 the lower. The innermost radius is 600 - 13 *
    // 600 / 14 = 42.857, so no shell shrinks to the centre.
    for (int32_t i = 0; i < 78; ++i) EXPECT_NEAR(Length(points->points[layer * 78 + i]), radius, 1e-2f);
  }
  EXPECT_NEAR(Length(points->points[13 * 78]), 42.857f, 1e-2f);

  // With noise: the 13 upper-pole points of a shell still coincide, the lower ones nearly so.
  DeformSettings deform;
  deform.noise_strength = 50.0f;
  UpdatePoints(*points, sphere, deform, directions);
  for (int32_t layer = 0; layer < 14; ++layer) {
    const vec3 upper = points->points[layer * 78];
    const vec3 lower = points->points[layer * 78 + 5];
    for (int32_t slice = 1; slice < 13; ++slice) {
      EXPECT_TRUE(Same(points->points[layer * 78 + slice * 6], upper)) << layer << "/" << slice;
      EXPECT_LT(Length(points->points[layer * 78 + slice * 6 + 5] - lower), 0.1f) << layer << "/" << slice;
    }
  }
}

TEST_F(PlexusShapes, OneStackPutsEveryPointAtItsShellsUpperPole) {
  SphereSettings sphere;
  sphere.stacks = 1;
  sphere.layers = 2;
  UpdatePoints(*points, sphere, DeformSettings{}, directions);
  ASSERT_EQ(points->count, 26);
  // 13 slices of one stack make 13 points per shell. Two layers put the shells at 600 and 600 -
  // 600 / 2 = 300.
  for (int32_t i = 0; i < 26; ++i) EXPECT_TRUE(Same(points->points[i], vec3{0, i < 13 ? 600.0f : 300.0f, 0})) << i;
}

TEST_F(PlexusShapes, OversizedSpheresAndZeroNoiseScaleStaySafe) {
  struct Case {
    int32_t slices, stacks, layers, expectedCount;
  };
  // Only whole shells are kept: 20 * 50 = 1000 points each, so 16 of the 20 layers remain, while a
  // single shell of 20000 points does not fit and leaves nothing. A zero or negative dimension
  // also gives 0.
  for (const Case& c : {Case{20, 50, 20, 16000}, Case{200, 100, 1, 0}, Case{13, 0, 14, 0}, Case{-13, 6, 14, 0}}) {
    SphereSettings sphere;
    sphere.slices = c.slices;
    sphere.stacks = c.stacks;
    sphere.layers = c.layers;
    DeformSettings deform;
    deform.perlin_scale = 0.0f;
    // The noise must be switched on here, or a scale of 0 might have no effect to check.
    deform.noise_strength = 10.0f;
    UpdatePoints(*points, sphere, deform, directions);
    EXPECT_EQ(points->count, c.expectedCount);
    // Callers size their buffers and rows from PlexusPointCount, so it has to apply the same
    // limits as UpdatePoints.
    EXPECT_EQ(PlexusPointCount(sphere), c.expectedCount);
    for (int32_t i = 0; i < points->count; ++i) ASSERT_TRUE(std::isfinite(Length(points->points[i])));
  }
}

TEST_F(PlexusShapes, NeighbourRowsVisitEveryPointBreadthFirstFromTheirOwn) {
  SphereSettings small;
  small.layers = 2;
  small.slices = 3;
  small.stacks = 2;
  const auto smallRows = BuildNeighbourRows(small);
  ASSERT_NE(smallRows, nullptr);
  // From point 0: previous slice wraps to the outer shell's last slice (10), next slice, next stack,
  // inner shell; then their neighbours in turn.
  const std::vector<int32_t> expected = {0, 10, 2, 1, 6, 8, 11, 4, 3, 7, 9, 5};
  EXPECT_EQ(std::vector<int32_t>(smallRows.get(), smallRows.get() + 12), expected);

  const SphereSettings sphere;
  const int32_t n = 1092;
  const auto rows = BuildNeighbourRows(sphere);
  ASSERT_NE(rows, nullptr);
  std::vector<uint8_t> seen(n);
  for (int32_t j = 0; j < n; ++j) {
    const int32_t* row = rows.get() + size_t(j) * n;
    ASSERT_EQ(row[0], j);
    std::fill(seen.begin(), seen.end(), 0);
    // n entries, all in range and none repeated, mean that each row is a permutation of the
    // points, with no -1 padding.
    for (int32_t k = 0; k < n; ++k) {
      ASSERT_GE(row[k], 0);
      ASSERT_LT(row[k], n);
      ASSERT_FALSE(seen[size_t(row[k])]) << "row " << j << " lists " << row[k] << " twice";
      seen[size_t(row[k])] = 1;
    }
  }
}

TEST_F(PlexusShapes, DefaultBallJoinsAtMostTwoLinesPerPointAndNeverCoincidentPoles) {
  const SphereSettings sphere;
  DeformSettings deform;
  deform.noise_strength = 30.0f;
  UpdatePoints(*points, sphere, deform, directions);
  const auto rows = BuildNeighbourRows(sphere);
  ASSERT_NE(rows, nullptr);
  const PlexusSettings settings;
  // 1092 points * 2 lines * 2 vertices = 4368. The 16 spare places let a builder that exceeds this
  // bound be seen, where an exact capacity would hide it.
  std::vector<vec3> out(4368 + 16);
  PlexusLineBuilder builder;
  const int32_t v = builder.Build(out.data(), int32_t(out.size()), points->points, 1092, rows.get(), 1092, settings);
  EXPECT_GT(v, 1000);
  EXPECT_LE(v, 4368);
  for (int32_t l = 0; l < v; l += 2) {
    const float d = Length(out[size_t(l) + 1] - out[size_t(l)]);
    // Coincident pole points are 0 apart, so a positive min_dist rules out lines between them.
    EXPECT_GE(d, settings.min_dist);
    EXPECT_LE(d, settings.max_dist);
  }
}

// The effect's ball (its settings text: 5 shells of 20 x 12 points, radius 560, noise scale 300,
// lines up to 230 apart) breathing with the beat, frame after frame through one builder as the
// effect draws it: every frame's lines equal, vertex for vertex, those of a builder whose matrix is
// all clear, as a builder that has never built is.
TEST_F(PlexusShapes, LinesOfEveryFrameAreThoseOfAClearBuilder) {
  SphereSettings sphere;
  sphere.radius = 560.0f;
  sphere.slices = 20;
  sphere.stacks = 12;
  sphere.layers = 5;
  DeformSettings deform;
  deform.perlin_scale = 300.0f;
  PlexusSettings settings;
  settings.max_dist = 230.0f;
  const int32_t n = PlexusPointCount(sphere);
  ASSERT_EQ(n, 1200);
  // Built once for all frames, because the rows depend on the grid and not on where the noise
  // moves the points.
  const auto rows = BuildNeighbourRows(sphere);
  ASSERT_NE(rows, nullptr);

  PlexusLineBuilder effects;
  std::vector<vec3> lines(size_t(4 * n)), clear(size_t(4 * n));
  // The noise strength runs through 40, 48, 88, 200, 168, 96, 96 and 56. The repeated 0.35 gives
  // the same points twice, where marks left from the frame before would suppress the very lines
  // expected.
  for (const float beat : {0.0f, 0.05f, 0.3f, 1.0f, 0.8f, 0.35f, 0.35f, 0.1f}) {
    ScratchReset();
    deform.noise_strength = 160.0f * beat + 40.0f;  // plexus.scale * Beat-Lo + plexus.base
    UpdatePoints(*points, sphere, deform, directions);
    ASSERT_EQ(points->count, n);
    const int32_t v = effects.Build(lines.data(), 4 * n, points->points, n, rows.get(), n, settings);
    PlexusLineBuilder fresh;
    ASSERT_EQ(v, fresh.Build(clear.data(), 4 * n, points->points, n, rows.get(), n, settings)) << "beat " << beat;
    // Without this, two builders that both wrote nothing would pass as equal.
    EXPECT_GT(v, n);
    for (int32_t i = 0; i < v; ++i) ASSERT_TRUE(Same(lines[size_t(i)], clear[size_t(i)])) << "beat " << beat << ", vertex " << i;
  }
}

TEST(PlexusRotation, ZeroDivisorMeansNoTurnAndTheWorldIsRotationXThenY) {
  EXPECT_FLOAT_EQ(RotationAngle(3000.0f, 1000.0f), 3.0f);
  // A plain division would give infinity here and NaN for 0 / 0 below, and either would spoil the
  // matrix.
  EXPECT_EQ(RotationAngle(3000.0f, 0.0f), 0.0f);
  EXPECT_EQ(RotationAngle(0.0f, 0.0f), 0.0f);
  EXPECT_EQ(RotationAngle(3000.0f, INFINITY), 0.0f);

  const Matrix identity = PlexusWorld(0.0f, 0.0f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(identity.m[i][j], i == j ? 1.0f : 0.0f, 1e-6f);
  // (0, 1, 0) turned a quarter about x goes to (0, 0, 1); (1, 0, 0) a quarter about y to (0, 0, -1).
  const vec3 aboutX = TransformCoord({0, 1, 0}, PlexusWorld(HALF_PI, 0.0f));
  EXPECT_NEAR(aboutX.z, 1.0f, 1e-5f);
  const vec3 aboutY = TransformCoord({1, 0, 0}, PlexusWorld(0.0f, HALF_PI));
  EXPECT_NEAR(aboutY.z, -1.0f, 1e-5f);
  // X first, then Y: (0, 1, 0) -> (0, 0, 1) -> (1, 0, 0).
  const vec3 both = TransformCoord({0, 1, 0}, PlexusWorld(HALF_PI, HALF_PI));
  // The other order would fail: a turn about y leaves (0, 1, 0) in place, and the turn about x
  // then ends at (0, 0, 1) with x = 0.
  EXPECT_NEAR(both.x, 1.0f, 1e-5f);
}

}  // namespace
}  // namespace kelv
