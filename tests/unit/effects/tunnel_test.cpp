// The tunnel's CPU side: the random walk and where the ropes hang, the ropes' construction, lines
// and Verlet step, the rings with their candidate rows, the face strips, and the whole mesh of a
// frame within its list capacities.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "blackboard/blackboard.hpp"
#include "core/scratch.hpp"
#include "effects/tunnel.hpp"
#include "support/random.hpp"

namespace kelv {
namespace {

// Exact comparison without tolerance, for values that are copied or come from the same float
// operations. A NaN component makes it false.
bool Same(vec3 a, vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// --- the path and the ropes ------------------------------------------------------------------------

TEST(TunnelPath, WalkAndRopesDrawTwentyThousandAndTwentyAndCoarseFollowsFine) {
  Tunnel tunnel("tunnel", "config/tunnel.gb", 1);
  tunnel.BuildPathAndSnakes(100.0f);
  // Two draws for each of the 10000 fine points, plus one for each of the 20 ropes: 20000 + 20.
  // Another draw anywhere in the build would shift the values all later readers get.
  EXPECT_EQ(tunnel._randomCursor, 20020);

  const std::vector<vec3>& fine = tunnel._finePath._points;
  const std::vector<vec3>& coarse = tunnel._coarsePath._points;
  ASSERT_EQ(fine.size(), 10000u);
  ASSERT_EQ(coarse.size(), 1000u);
  EXPECT_TRUE(Same(fine[0], {0, 0, 0}));
  for (size_t i = 0; i < fine.size(); i += 777) EXPECT_EQ(fine[i].z, 50.0f * float(i)) << i;
  // Coarse point k copies fine point 10 k + 1, so the last one, k = 999, is fine point 9991 and
  // stays inside the path.
  for (size_t k = 0; k < coarse.size(); ++k) ASSERT_TRUE(Same(coarse[k], fine[10 * k + 1])) << k;
  // The first step moves by the first two draws.
  EXPECT_FLOAT_EQ(fine[1].x, Random().uniform[0] * 40.0f - 20.0f);
  EXPECT_FLOAT_EQ(fine[1].y, Random().uniform[1] * 40.0f - 20.0f);

  ASSERT_EQ(tunnel._snakes.size(), 20u);
  // Read in pairs with the array below: rope 1 hangs at 10 - 2 = 8 and rope 19 at 188, while rope
  // 0 would give -2 and is held at 0. The first pair is a filler that the loop skips by starting
  // at 1.
  const size_t above[] = {0, 0, 8, 18, 188};  // snake j hangs above fine point max(10 j - 2, 0)
  const size_t snake[] = {0, 0, 1, 2, 19};
  for (size_t c = 1; c < 5; ++c) {
    const vec3 p = fine[above[c]];
    EXPECT_TRUE(Same(tunnel._snakes[snake[c]]._anchor, {p.x, p.y + 100.0f, p.z})) << snake[c];
  }
  // Each rope draws its wind angle right after the walk.
  EXPECT_FLOAT_EQ(tunnel._snakes[3]._windAngle, Random().uniform[20003] * 4.0f - 2.0f);
}

TEST(TunnelSnake, HangingRopeHas194ConstraintsOfRestFiveAndTen) {
  int32_t cursor = 7;
  const Snake snake({30.0f, 200.0f, 400.0f}, {0.0f, -1.0f, 0.0f}, cursor);
  // The cursor is taken by reference and moves by one, for the wind angle.
  EXPECT_EQ(cursor, 8);
  ASSERT_EQ(snake._particles.size(), 50u);
  // Particles are 5 apart along the direction given: 200 - 3 * 5 = 185. In x the particle starts
  // at 2.5, not below the anchor's 30.
  EXPECT_TRUE(Same(snake._particles[3].position, {2.5f, 185.0f, 400.0f}));
  // Velocity is the difference between position and previous position, so equal values mean the
  // rope starts at rest.
  EXPECT_TRUE(Same(snake._particles[3].previous, snake._particles[3].position));

  ASSERT_EQ(snake._constraints.size(), 194u);
  int32_t five = 0, ten = 0;
  for (const SnakeConstraint& c : snake._constraints) {
    // The distance ignores direction, so a link counts the same whichever of its ends it is listed
    // from.
    const int32_t gap = std::abs(int32_t(c.a) - int32_t(c.b));
    if (c.rest == 5.0f && gap == 1) ++five;
    if (c.rest == 10.0f && gap == 2) ++ten;
  }
  // 50 particles have 49 neighbouring pairs and 48 pairs two apart. Each pair is listed from both
  // ends, giving 98 and 96, together 194.
  EXPECT_EQ(five, 98);
  EXPECT_EQ(ten, 96);
  // Listed from particle 0 first: to 1, then to 2.
  EXPECT_EQ(snake._constraints[0].b, 1);
  EXPECT_EQ(snake._constraints[1].b, 2);
}

class TunnelSnakeStep : public ::testing::Test {
 protected:
  // Must stay declared before the rope: members are initialized in order of declaration, and the
  // rope's constructor reads and advances this cursor.
  int32_t _cursor = 0;
  Snake _snake{{10.0f, 100.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, _cursor};
};

TEST_F(TunnelSnakeStep, WritesZeroLengthSegmentsThenEveryLinkTwice) {
  // Putting particle i at x = i lets each line vertex tell which particle it came from.
  for (size_t i = 0; i < _snake._particles.size(); ++i) _snake._particles[i].position = {float(i), 0.0f, 0.0f};
  std::vector<vec3> out(Snake::LINE_VERTICES + 4, vec3{-1.0f, -1.0f, -1.0f});
  // 50 zero-length segments take 100 vertices, and 49 links written twice as two-vertex segments
  // take 196.
  ASSERT_EQ(_snake.WriteLines(out.data()), 296);
  EXPECT_EQ(out[296].x, -1.0f);  // nothing past the count
  for (int32_t i = 0; i < 50; ++i) {
    EXPECT_EQ(out[size_t(2 * i)].x, float(i));
    EXPECT_EQ(out[size_t(2 * i + 1)].x, float(i));
  }
  for (int32_t j = 1; j < 50; ++j) {
    // Links follow the first 100 vertices, four vertices each. Link 2 starts at 104, and both of
    // its segments, 104 to 105 and 106 to 107, run from particle 1 to particle 2.
    const size_t at = 100 + size_t(j - 1) * 4;
    for (size_t twice : {at, at + 2}) {
      EXPECT_EQ(out[twice].x, float(j - 1)) << j;
      EXPECT_EQ(out[twice + 1].x, float(j)) << j;
    }
  }
}

TEST_F(TunnelSnakeStep, ZeroDeltaMovesByDampedVelocityOnlyAndKeepsTheWind) {
  const vec3 velocity = {0.5f, -1.0f, 2.0f};
  std::vector<vec3> before;
  for (SnakeParticle& p : _snake._particles) {
    // Setting the previous position back by the velocity is how a Verlet particle is given a
    // speed.
    p.previous = p.position - velocity;
    before.push_back(p.position);
  }
  SnakeForces forces;
  forces.gravity = {0.0f, -500.0f, 0.0f};
  forces.damping = 0.25f;
  // Gravity, wind and turning speed are all far from zero, so any of them that is not scaled by
  // the step would show up in the results.
  forces.windForce = 300.0f;
  forces.forceSpeed = 3.0f;
  const float angle = _snake._windAngle;
  _snake.Update(0.0f, forces);

  EXPECT_EQ(_snake._windAngle, angle);
  EXPECT_TRUE(Same(_snake._particles[0].position, _snake._anchor));  // pinned
  // Starts right after the pinned particle. Particle 1 must move like the others, so pinning
  // particle 0 must not drag its neighbour along within the same step.
  for (size_t i = 1; i < before.size(); ++i) {
    const vec3 moved = _snake._particles[i].position - before[i];
    // Damping 0.25 keeps three quarters of the velocity: 0.5 becomes 0.375, -1 becomes -0.75 and 2
    // becomes 1.5.
    EXPECT_NEAR(moved.x, 0.375f, 1e-4f) << i;
    EXPECT_NEAR(moved.y, -0.75f, 1e-4f) << i;
    EXPECT_NEAR(moved.z, 1.5f, 1e-4f) << i;
    EXPECT_TRUE(Same(_snake._particles[i].previous, before[i])) << i;
  }
}

TEST_F(TunnelSnakeStep, GravityPullsWithTheSquareOfTheStepAndWindTurns) {
  SnakeForces forces;
  forces.gravity = {0.0f, -100.0f, 0.0f};
  forces.forceSpeed = 2.0f;
  const float angle = _snake._windAngle;
  // A rope already hanging straight at rest: the pull moves every particle alike, so no constraint
  // corrects it; only the pin holds particle 0.
  for (SnakeParticle& p : _snake._particles) p.position.x = p.previous.x = _snake._anchor.x;
  const float y = _snake._particles[10].position.y;
  _snake.Update(0.1f, forces);
  // The angle advances by speed times step, 2 * 0.1 = 0.2.
  EXPECT_FLOAT_EQ(_snake._windAngle, angle + 0.2f);
  // The pull is gravity times the step squared, -100 * 0.01 = -1. The rope was at rest, so no
  // velocity adds to it.
  EXPECT_NEAR(_snake._particles[10].position.y, y - 1.0f, 0.05f);
}

TEST_F(TunnelSnakeStep, CoincidentParticlesStayFinite) {
  // Particles at the same place have no direction between them, and dividing by their distance of
  // zero would give NaN. Constraints pass positions on to neighbours, so a single NaN could spread
  // along the whole rope; hence the check of every particle after 100 further steps.
  for (SnakeParticle& p : _snake._particles) p.position = p.previous = {1.0f, 2.0f, 3.0f};
  SnakeForces forces;
  forces.gravity = {0.0f, -10.0f, 0.0f};
  for (int i = 0; i < 3; ++i) _snake.Update(0.0f, forces);  // no pull: everything still stacked
  for (int i = 0; i < 100; ++i) _snake.Update(0.01f, forces);
  for (const SnakeParticle& p : _snake._particles) {
    ASSERT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z));
  }
  EXPECT_TRUE(Same(_snake._particles[0].position, _snake._anchor));
}

// --- rings and strips ------------------------------------------------------------------------------

// A straight path: fine point i at (0, 0, 50 i), so ring positions are easy to name.
CardinalSpline StraightPath(int32_t points, float zStep = 50.0f) {
  CardinalSpline path;
  for (int32_t i = 0; i < points; ++i) path._points.push_back({0.0f, 0.0f, zStep * float(i)});
  return path;
}

struct RingStorage {
  std::vector<vec3> rings = std::vector<vec3>(MAX_RING_VERTICES);
  // Filled with 99999, which is neither a vertex number nor the end mark -1, so an entry that
  // BuildRings did not write stands out in a comparison.
  std::vector<int32_t> rows = std::vector<int32_t>(size_t(MAX_RING_VERTICES) * CANDIDATE_ROW, 99999);
  std::vector<int32_t> Row(int32_t v) const {
    std::vector<int32_t> row;
    // A row ends at -1 or, when full, after CANDIDATE_ROW entries. The bound is tested first so
    // that a full row does not read into the next one.
    for (int32_t k = 0; k < CANDIDATE_ROW && rows[size_t(v * CANDIDATE_ROW + k)] != -1; ++k)
      row.push_back(rows[size_t(v * CANDIDATE_ROW + k)]);
    return row;
  }
};

TEST(TunnelRings, FiftySegmentsGiveFiveThousandVerticesWithFiveOrEightCandidates) {
  const CardinalSpline path = StraightPath(200);
  RingStorage s;
  ASSERT_EQ(BuildRings(path, 10.0f, 50, 100.0f, s.rings.data(), s.rows.data()), 5000);
  for (int32_t v = 0; v < 5000; ++v) {
    // Two neighbours on the same ring plus three on each adjacent ring. The first ring has none
    // behind it and the last none ahead, which leaves 2 + 3 = 5.
    const size_t expected = v < 50 || v >= 4950 ? 5 : 8;
    ASSERT_EQ(s.Row(v).size(), expected) << v;
  }
  // Vertex 50 is number 0 of ring 1. Its row lists the ring neighbours 99 and 51, then 0, 49 and 1
  // on the ring behind, then 100, 149 and 101 on the ring ahead. The step back from number 0 wraps
  // to 49 on each ring.
  EXPECT_EQ(s.Row(50), (std::vector<int32_t>{99, 51, 0, 49, 1, 100, 149, 101}));
  EXPECT_EQ(s.Row(49), (std::vector<int32_t>{48, 0, 99, 98, 50}));
  EXPECT_EQ(s.Row(4950), (std::vector<int32_t>{4999, 4951, 4900, 4949, 4901}));

  // Ring f sits on fine point base + f - 2; vertex k at angle k * 2 pi / 50 around it.
  EXPECT_TRUE(Same(s.rings[0], {100.0f, 0.0f, 400.0f}));
  // With base 10, ring 3 sits on fine point 11 at z = 550. Vertex 25 of 50 is half a turn round,
  // at x = -100.
  EXPECT_NEAR(s.rings[50 * 3 + 25].x, -100.0f, 1e-3f);
  EXPECT_NEAR(s.rings[50 * 3 + 25].y, 0.0f, 1e-3f);
  EXPECT_EQ(s.rings[50 * 3 + 25].z, 550.0f);
}

TEST(TunnelRings, FirstRingsCoincideOnTheFirstPointNearTheStart) {
  const CardinalSpline path = StraightPath(200);
  struct Case {
    float base;
    int32_t coinciding;  // rings on fine point 0
  };
  // Ring f sits on fine point base + f - 2, held at 0 from below. Base 0 puts rings 0, 1 and 2 on
  // point 0 and ring 3 on point 1, at z = 50.
  for (const Case c : {Case{0.0f, 3}, Case{1.0f, 2}, Case{2.0f, 1}}) {
    RingStorage s;
    BuildRings(path, c.base, 8, 10.0f, s.rings.data(), s.rows.data());
    for (int32_t f = 0; f < c.coinciding; ++f) EXPECT_EQ(s.rings[size_t(f * 8)].z, 0.0f) << c.base << " ring " << f;
    EXPECT_EQ(s.rings[size_t(c.coinciding * 8)].z, 50.0f) << c.base;
  }
}

TEST(TunnelRings, SegmentsAreClampedToWhatTheRingStorageHolds) {
  struct Case {
    int32_t segments;
    int32_t clamped;
  };
  const Case cases[] = {{-4, 1}, {0, 1}, {1, 1}, {50, 50}, {163, 163}, {164, 163}, {100000, 163}};
  for (const Case& c : cases) {
    EXPECT_EQ(ClampSegments(c.segments), c.clamped) << c.segments;
    RingStorage s;
    // The number of rings stays 100 even for a path of 10 points, so rings past its end are still
    // written and counted. At the limit of 163 segments they take 16300 vertices.
    EXPECT_EQ(BuildRings(StraightPath(10), 0.0f, c.segments, 1.0f, s.rings.data(), s.rows.data()), 100 * c.clamped);
  }
  // One vertex per ring: its ring neighbours are itself, which the line builder skips.
  RingStorage s;
  BuildRings(StraightPath(10), 0.0f, 1, 1.0f, s.rings.data(), s.rows.data());
  EXPECT_EQ(s.Row(5), (std::vector<int32_t>{5, 5, 4, 4, 4, 6, 6, 6}));
}

TEST(TunnelRings, BaseIsTheFinePointAtOrBehindTheCamera) {
  // Division by the spacing of 50 drops the fraction toward zero: 12345 / 50 = 246.9 gives 246,
  // and -120 / 50 = -2.4 gives -2, where a floor would give -3. Values that are not finite give 0,
  // so no undefined index comes of them.
  const float cases[][2] = {{0.0f, 0.0f}, {49.0f, 0.0f}, {50.0f, 1.0f}, {12345.0f, 246.0f}, {-120.0f, -2.0f},
                            {NAN, 0.0f},  {INFINITY, 0.0f}};
  for (const auto& c : cases) EXPECT_EQ(RingBase(c[0]), c[1]) << c[0];
}

TEST(TunnelStrips, SelectionFollowsTheFractionOfZTimesRScale) {
  struct Case {
    float z, rScale, rProb;
    bool strip;
  };
  // 100 * 0.013 = 1.3 has the fraction 0.3, which passes at 0.31 and fails at 0.29. For the
  // negative scale the fraction is measured from the floor: -1.3 lies 0.7 above -2. The comparison
  // includes equality, as fraction 0 passes at probability 0.
  const Case cases[] = {
      {100.0f, 0.013f, 1.0f, true},   {100.0f, 0.013f, 5.0f, true},  {0.0f, 0.5f, 0.0f, true},
      {100.0f, 0.013f, -0.01f, false}, {0.0f, 0.5f, -1.0f, false},    {100.0f, 0.013f, 0.31f, true},
      {100.0f, 0.013f, 0.29f, false},  {100.0f, -0.013f, 0.69f, false}, {100.0f, -0.013f, 0.71f, true},
  };
  for (const Case& c : cases) EXPECT_EQ(RingHasStrip(c.z, c.rScale, c.rProb), c.strip) << c.z << " " << c.rProb;
}

TEST(TunnelStrips, IndicesWrapIntoTheRingForAnySign) {
  const struct {
    float value;
    int32_t segments;
    int32_t index;
  } cases[] = {{0.0f, 8, 0}, {7.9f, 8, 7}, {8.0f, 8, 0}, {19.5f, 8, 3}, {-0.5f, 8, 0}, {-3.2f, 8, 5},
               {-16.0f, 8, 0}, {3.0e9f, 7, int32_t(std::fmod(3.0e9, 7.0))}, {NAN, 8, 0}, {-INFINITY, 8, 0}};
  // The fraction is dropped toward zero before wrapping: -3.2 becomes -3 and then 5, and -0.5
  // becomes 0 rather than 7. 3.0e9 is beyond int32_t, so the wrap has to happen before the
  // conversion. NaN and infinity give 0.
  for (const auto& c : cases) EXPECT_EQ(WrapIndex(c.value, c.segments), c.index) << c.value;
}

class TunnelFaceStrips : public ::testing::Test {
 protected:
  // Every point at z = 10, so every ring has the same strip: z * scale decides it.
  void SetUp() override {
    for (int32_t i = 0; i < 200; ++i) _path._points.push_back({0.0f, 0.0f, 10.0f});
    // The positions written here are replaced just below by ring and index numbers, so that a face
    // vertex names its source: (1, 7, 10) is vertex 7 of ring 1.
    BuildRings(_path, 5.0f, SEGMENTS, 10.0f, _s.rings.data(), _s.rows.data());
    // Tell the rings apart: vertex f * 8 + k at (f, k, 10).
    for (int32_t f = 0; f < 100; ++f)
      for (int32_t k = 0; k < SEGMENTS; ++k) _s.rings[size_t(f * SEGMENTS + k)] = {float(f), float(k), 10.0f};
  }
  int32_t Build(const FaceStripParams& params, int32_t capacity = MAX_TUNNEL_VERTICES) {
    // Refilled on each call, so whatever lies past the returned count still reads -1. The array
    // keeps its full size when a smaller capacity is passed, which lets a test look beyond that
    // capacity.
    _faces.assign(MAX_TUNNEL_VERTICES, vec3{-1, -1, -1});
    return BuildFaceStrips(_path, 5.0f, SEGMENTS, _s.rings.data(), params, _faces.data(), capacity);
  }
  static constexpr int32_t SEGMENTS = 8;
  CardinalSpline _path;
  RingStorage _s;
  std::vector<vec3> _faces;
};

TEST_F(TunnelFaceStrips, EveryRingAtRProbOneNoneBelowZero) {
  FaceStripParams params{0.55f, 0.35f, 0.0137f, 1.0f};  // start 5, three quads
  // 100 rings make 99 pairs, and z = 10 turns the scales into 5.5 and 3.5, cut to start 5 and
  // three quads of six vertices.
  EXPECT_EQ(Build(params), 99 * 3 * 6);
  params.rProb = -0.001f;
  EXPECT_EQ(Build(params), 0);
}

TEST_F(TunnelFaceStrips, QuadsJoinTwoRingsAndWrapAroundTheRing) {
  const FaceStripParams params{0.75f, 0.35f, 0.0f, 1.0f};  // start 7, three quads: 7, 0, 1
  ASSERT_EQ(Build(params), 99 * 18);
  // Two triangles that share the edge from ring 1, index 0 to ring 0, index 7. The quad begins at
  // 7 and its far side wraps to 0.
  const vec3 first[6] = {{1, 7, 10}, {0, 7, 10}, {1, 0, 10}, {1, 0, 10}, {0, 7, 10}, {0, 0, 10}};
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(Same(_faces[size_t(i)], first[i])) << i;
  EXPECT_TRUE(Same(_faces[6], {1, 0, 10}));                  // the next quad starts at index 0
  EXPECT_TRUE(Same(_faces[98 * 18 + 17], {98, 2, 10}));      // the last one joins rings 98 and 99
}

TEST_F(TunnelFaceStrips, NegativeScalesStayInsideTheRing) {
  // -7.5 is cut to -7 and wraps to 1; -3.5 is cut to -3 and wraps to a length of 5.
  const FaceStripParams params{-0.75f, -0.35f, 0.0f, 1.0f};  // start -7 -> 1, length -3 -> 5
  ASSERT_EQ(Build(params), 99 * 5 * 6);
  EXPECT_TRUE(Same(_faces[1], {0, 1, 10}));
  for (int32_t i = 0; i < 99 * 30; ++i) ASSERT_TRUE(_faces[size_t(i)].y >= 0.0f && _faces[size_t(i)].y < 8.0f) << i;
}

TEST_F(TunnelFaceStrips, StopsAtCapacityOnWholeQuads) {
  const FaceStripParams params{0.0f, 0.75f, 0.0f, 1.0f};  // seven quads per ring
  // 100 vertices hold 16 whole quads, 96 vertices; the remaining four are left alone. A capacity
  // of 5 cannot take even one quad.
  EXPECT_EQ(Build(params, 100), 96);
  EXPECT_EQ(_faces[96].x, -1.0f);
  EXPECT_EQ(Build(params, 5), 0);
}

// --- one frame's mesh through the effect -----------------------------------------------------------

class TunnelMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    ScratchInit();
    g_Blackboard = &_blackboard;
  }
  void TearDown() override {
    // Cleared here because the blackboard is a member of the fixture and is destroyed after
    // TearDown.
    g_Blackboard = nullptr;
    ScratchReset();
  }
  void Load(int32_t segments, float radius, float lenScale) {
    const std::string text = "namespace tunnel { float radius = " + std::to_string(radius) +
                             "; int segments = " + std::to_string(segments) +
                             "; float ofsScale = 0.37; float lenScale = " + std::to_string(lenScale) +
                             "; float rScale = 0.0173; float rProb = 1.0; }";
    // A failed ASSERT in a helper returns from the helper alone; the calling test is marked as
    // failed but runs on.
    ASSERT_TRUE(_blackboard.LoadFromMemory(text, nullptr));
  }
  Blackboard _blackboard;
  std::unique_ptr<Tunnel> _tunnel = std::make_unique<Tunnel>("tunnel", "config/tunnel.gb", 1);
};

TEST_F(TunnelMesh, LineWebJoinsRingNeighboursWithinTheBuildersBound) {
  Load(50, 100.0f, 0.0f);
  _tunnel->BuildPathAndSnakes(100.0f);
  _tunnel->_freeflyCamera._pos = {0.0f, 0.0f, 2000.0f};
  _tunnel->BuildTunnelMesh();
  EXPECT_EQ(_tunnel->_faceCount, 0);  // strips of length zero
  // Each line takes two vertices, so the bounds mean more than one and at most two lines per ring
  // vertex on average.
  EXPECT_GT(_tunnel->_lineCount, 5000 * 2);
  EXPECT_LE(_tunnel->_lineCount, 4 * 5000);
  EXPECT_EQ(_tunnel->_lineCount % 2, 0);
  // Every line joins two vertices of the same or of neighbouring rings: never longer than a ring
  // step plus a ring neighbour.
  for (int32_t i = 0; i < _tunnel->_lineCount; i += 2) {
    const vec3 d = _tunnel->_lineVertices[size_t(i + 1)] - _tunnel->_lineVertices[size_t(i)];
    // Candidate rows can name the vertex itself or one at the same place; such lines must be left
    // out, or their length would be zero.
    ASSERT_GT(Length(d), 0.0f) << i;
    // A step of the walk is at most sqrt(50 * 50 + 20 * 20 + 20 * 20) = 57.4, and ring neighbours
    // at radius 100 with 50 segments are 12.6 apart. Together that is about 70, so 80 leaves a
    // margin, while a line that skipped a ring would exceed it.
    ASSERT_LT(Length(d), 80.0f) << i;
  }
}

// The tunnel of the blackboard (48 segments, radius 150: 4800 ring vertices) as the camera flies on,
// frame after frame through the effect's own builder: every frame's line web equals, vertex for
// vertex, that of a builder whose matrix is all clear, as a builder that has never built is. The
// camera crosses a fine point of the path about every other frame, so some frames repeat the rings
// of the one before and some move them on.
TEST_F(TunnelMesh, LineWebOfEveryFrameIsThatOfAClearBuilder) {
  Load(48, 150.0f, 0.23f);
  _tunnel->BuildPathAndSnakes(150.0f);
  std::vector<vec3> rings(MAX_RING_VERTICES);
  std::vector<int32_t> rows(size_t(MAX_RING_VERTICES) * CANDIDATE_ROW);
  std::vector<vec3> clear(MAX_TUNNEL_VERTICES);
  for (int32_t frame = 0; frame < 10; ++frame) {
    const float z = 3000.0f + 23.0f * float(frame);
    ScratchReset();
    _tunnel->_freeflyCamera._pos = {0.0f, 0.0f, z};
    _tunnel->BuildTunnelMesh();

    const int32_t count = BuildRings(_tunnel->_finePath, RingBase(z), 48, 150.0f, rings.data(), rows.data());
    ASSERT_EQ(count, 4800);
    PlexusLineBuilder fresh;
    const int32_t v = fresh.Build(clear.data(), MAX_TUNNEL_VERTICES, rings.data(), count, rows.data(), CANDIDATE_ROW,
                                  _tunnel->_settings.plexus);
    ASSERT_EQ(_tunnel->_lineCount, v) << "frame " << frame;
    EXPECT_GT(v, 2 * count);
    for (int32_t i = 0; i < v; ++i) {
      ASSERT_TRUE(Same(_tunnel->_lineVertices[size_t(i)], clear[size_t(i)])) << "frame " << frame << ", vertex " << i;
    }
  }
}

TEST_F(TunnelMesh, OversizedRingsStayWithinBothLists) {
  // 100000 segments are clamped to 163, and a length scale of 0.99 makes long strips that differ
  // from ring to ring, which loads both lists heavily.
  Load(100000, 300.0f, 0.99f);
  _tunnel->BuildPathAndSnakes(300.0f);
  _tunnel->_freeflyCamera._pos = {0.0f, 0.0f, 123456.0f};
  _tunnel->BuildTunnelMesh();
  EXPECT_GT(_tunnel->_faceCount, 0);
  EXPECT_LE(_tunnel->_faceCount, MAX_TUNNEL_VERTICES);
  // A list cut off at its capacity must still end on a whole quad.
  EXPECT_EQ(_tunnel->_faceCount % 6, 0);
  EXPECT_GT(_tunnel->_lineCount, 0);
  EXPECT_LE(_tunnel->_lineCount, MAX_TUNNEL_VERTICES);
}

}  // namespace
}  // namespace kelv
