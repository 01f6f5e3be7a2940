// The split effect's tubes: path generation, ring growth with the carried frame, the mesh buffer
// limit, the crawling particles and the camera orbit.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/split.hpp"
#include "effects/split_tubes.hpp"
#include "support/random.hpp"

namespace kelv {
namespace {

// A generated tube's speed is this value times one plus a random spread. Growth is then measured
// as g = time * speed.
constexpr float SPEED_MEAN = 0.4f;

int64_t Ticks(double seconds) { return int64_t(seconds * double(COUNTER_FREQUENCY)); }

UpdateState At(double seconds, double delta = 0.0) {
  UpdateState state;
  state.localTime = Ticks(seconds);
  state.globalTime = state.localTime;
  state.delta = Ticks(delta);
  return state;
}

// The vertices of a ring are spread evenly around the path, so their mean is the path point the
// ring was built on.
vec3 RingCentre(const std::vector<MeshVertex>& vertices, size_t firstVertex) {
  vec3 sum = {0, 0, 0};
  for (int32_t k = 0; k < ROTATION_SEGMENTS; ++k) sum += vertices[firstVertex + size_t(k)].pos;
  return sum * (1.0f / ROTATION_SEGMENTS);
}

class SplitTubes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cursors are shared by all tube systems and keep their position between tests. They must
    // be reset before generation, or each test would get different tubes.
    SplitRandomCursors() = {};
    tubes.GenerateTubes(SPEED_MEAN);
  }
  TubeSystem tubes;
};

TEST_F(SplitTubes, GenerationSharesThePointsOutRoundRobinAndDrawsAFixedAmount) {
  int32_t total = 0;
  for (size_t i = 0; i < tubes._tubes.size(); ++i) {
    // Handing out one point per tube in turn leaves the remainder with the first eight tubes.
    const size_t points = tubes._tubes[i].path._points.size();
    EXPECT_EQ(points, i < 8 ? 1639u : 1638u) << "tube " << i;
    total += int32_t(points);
  }
  EXPECT_EQ(tubes._tubes.size(), size_t(TUBE_COUNT));
  EXPECT_EQ(total, TUBE_PATH_POINTS);
  // A cursor holds only its place in the table, so totals are compared modulo the table size. One
  // draw more or less here would shift all later draws from the same cursors.
  EXPECT_EQ(SplitRandomCursors().uniform, 32807 % RANDOM_TABLE_SIZE);
  EXPECT_EQ(SplitRandomCursors().spread, 98321 % RANDOM_TABLE_SIZE);

  // Tube 1 draws the third and fourth uniform numbers and the second spread number.
  const RandomTables& random = Random();
  const Tube& tube = tubes._tubes[1];
  // Table values of 0 and 1 map to -30 and 30.
  EXPECT_FLOAT_EQ(tube.path._points[0].x, random.uniform[2] * 60.0f - 30.0f);
  EXPECT_FLOAT_EQ(tube.path._points[0].z, random.uniform[3] * 60.0f - 30.0f);
  EXPECT_FLOAT_EQ(tube.speed, (random.spread25[1] + 1.0f) * SPEED_MEAN);
  // The first step is straight down, before any jitter applies.
  EXPECT_NEAR(tube.path._points[1].y, -5.0f, 1e-5f);
  EXPECT_EQ(tube.rings.size(), size_t(ROTATION_SEGMENTS));
  // The first ring exists already, but ringCount is the index of the newest ring along the path,
  // not the number stored, so it starts at 0.
  EXPECT_EQ(tube.ringCount, 0);
}

TEST_F(SplitTubes, AtTimeZeroEveryTubeStartsWithItsTipOnTheFirstRing) {
  // At g = 0 the ring index is still 0, so no permanent ring is added and only the tip is built.
  tubes.GrowTubes(0.0f);
  for (const Tube& tube : tubes._tubes) {
    EXPECT_TRUE(tube.active);
    EXPECT_EQ(tube.ringCount, 0);
    ASSERT_EQ(tube.rings.size(), size_t(ROTATION_SEGMENTS));
    ASSERT_EQ(tube.tipRing.size(), size_t(ROTATION_SEGMENTS));
    for (int32_t k = 0; k < ROTATION_SEGMENTS; ++k) {
      EXPECT_NEAR(Length(tube.tipRing[size_t(k)].pos - tube.rings[size_t(k)].pos), 0.0f, 1e-4f);
    }
  }
}

TEST_F(SplitTubes, FirstGrowthDrawsOneBandOfFortyVertices) {
  tubes.GrowTubes(0.01f);
  std::vector<MeshVertex> buffer(size_t(TUBE_COUNT) * 40);
  TubeDraw draws[TUBE_COUNT];
  ASSERT_EQ(tubes.WriteMesh(buffer.data(), int32_t(buffer.size()), draws, TUBE_COUNT), TUBE_COUNT);
  for (int32_t i = 0; i < TUBE_COUNT; ++i) {
    // 40 is the first ring plus the tip ring, at 20 vertices each. The band between them has 20
    // segments of two triangles, hence 120 indices.
    EXPECT_EQ(tubes._tubes[size_t(i)].VertexCount(), 40);
    EXPECT_EQ(draws[i].firstVertex, 40 * i);
    EXPECT_EQ(draws[i].indexCount, 120);
  }
  // Each ring of the tube is the right distance from the path: radius 1 to begin with.
  const Tube& tube = tubes._tubes[0];
  EXPECT_NEAR(Length(buffer[0].pos - tube.path.Interpolate(0.0f)), 1.0f, 1e-3f);
  EXPECT_NEAR(Length(buffer[0].normal), 1.0f, 1e-5f);
}

TEST_F(SplitTubes, AJumpAddsOnlyTheRingAtTheNewIndex) {
  Tube& tube = tubes._tubes[0];
  // Rings lie 0.05 apart in g, so the index is g * 20 cut to a whole number: 20.2 gives 20. The
  // extra 0.01 keeps rounding from dropping it to 19.
  const float t0 = 1.01f / tube.speed;  // g = 1.01: ring index 20
  tubes.GrowTubes(t0);
  ASSERT_EQ(tube.ringCount, 20);
  // Only the starting ring and ring 20 are stored; the indices between were jumped over and are
  // not filled in.
  ASSERT_EQ(tube.rings.size(), size_t(2 * ROTATION_SEGMENTS));

  const float t1 = (1.01f + 0.12f) / tube.speed;
  tubes.GrowTubes(t1);
  // Dividing and multiplying by the speed may not give back exactly 1.13, so g is worked out again
  // from t1. 22.6 gives ring 22, placed at 22 * 0.05 = 1.1.
  const float g = t1 * tube.speed;
  const int32_t d = int32_t(std::trunc(g * 20.0f));
  EXPECT_EQ(tube.ringCount, d);
  ASSERT_EQ(tube.rings.size(), size_t(3 * ROTATION_SEGMENTS));
  const vec3 expected = tube.path.Interpolate(float(d) * 0.05f);
  EXPECT_NEAR(Length(RingCentre(tube.rings, 2 * ROTATION_SEGMENTS) - expected), 0.0f, 1e-3f);
}

TEST_F(SplitTubes, RingsPastThePathsEndHaveNoRadius) {
  tubes.GrowTubes(1.0f);
  // A path of 1639 points ends near g = 410, while g here is 1000 times one plus the tube's
  // spread.
  const float t = 1000.0f / SPEED_MEAN;  // g far beyond 0.25 x the path's points for every tube
  tubes.GrowTubes(t);
  tubes.GrowTubes(t + 1.0f);
  for (const Tube& tube : tubes._tubes) {
    const vec3 last = tube.path._points.back();
    ASSERT_EQ(tube.rings.size(), size_t(4 * ROTATION_SEGMENTS));
    // The first two rings are the starting one and the one from time 1; the last two were added
    // past the end. They collapse onto the last path point, and exact comparison with 0 also fails
    // on a NaN from normalising a zero direction.
    for (size_t k = 2 * ROTATION_SEGMENTS; k < tube.rings.size(); ++k) {
      EXPECT_EQ(Length(tube.rings[k].pos - last), 0.0f);
      EXPECT_EQ(Length(tube.rings[k].normal), 0.0f);
    }
    EXPECT_EQ(Length(tube.normal), 0.0f);
  }
}

TEST_F(SplitTubes, GrowthStopsWhenTheNextRingWouldNotFitTheMeshBuffer) {
  // Room for the first rings, one tip ring per tube and three more permanent rings.
  tubes._vertexCapacity = 2 * TUBE_COUNT * ROTATION_SEGMENTS + 3 * ROTATION_SEGMENTS;
  // Each of the 20 steps would add a ring to every tube, but only three more fit. Tubes are served
  // in order, so the first three take them in the first step.
  for (int32_t frame = 1; frame <= 20; ++frame) tubes.GrowTubes(float(frame));
  EXPECT_EQ(tubes.PermanentVertexCount(), TUBE_COUNT * ROTATION_SEGMENTS + 3 * ROTATION_SEGMENTS);

  int32_t total = 0;
  for (const Tube& tube : tubes._tubes) total += tube.VertexCount();
  // Tip rings count towards the limit too, so room for them must stay reserved while permanent
  // rings are added.
  EXPECT_LE(total, tubes._vertexCapacity);
  // Only the first three tubes got a second ring; a stopped tube keeps its tip where it was.
  EXPECT_EQ(tubes._tubes[2].rings.size(), size_t(2 * ROTATION_SEGMENTS));
  EXPECT_EQ(tubes._tubes[3].rings.size(), size_t(ROTATION_SEGMENTS));
  // A copy is needed, since the next growth call could rewrite the tip in place.
  const std::vector<MeshVertex> tip = tubes._tubes[3].tipRing;
  ASSERT_EQ(tip.size(), size_t(ROTATION_SEGMENTS));
  tubes.GrowTubes(30.0f);
  EXPECT_EQ(Length(tubes._tubes[3].tipRing[0].pos - tip[0].pos), 0.0f);

  std::vector<MeshVertex> buffer(size_t(tubes._vertexCapacity));
  TubeDraw draws[TUBE_COUNT];
  EXPECT_EQ(tubes.WriteMesh(buffer.data(), int32_t(buffer.size()), draws, TUBE_COUNT), TUBE_COUNT);
}

TEST_F(SplitTubes, WritersNeverPassTheirCapacity) {
  tubes.GrowTubes(0.0f);
  std::vector<MeshVertex> mesh(100);
  TubeDraw draws[TUBE_COUNT];
  // The 20 vertices left over stay unused, as a tube is never written in part.
  EXPECT_EQ(tubes.WriteMesh(mesh.data(), 100, draws, TUBE_COUNT), 2);  // two whole tubes of 40

  tubes.UpdateTubeParticles(At(0.5));
  std::vector<ParticleVertex> particles(40);
  const std::vector<vec4> ambient(10, vec4{1, 2, 3, 0.5f});
  // The full list is ten ambient particles plus one from each tube, 30 in all. Unlike tubes,
  // particles can be cut off at any count.
  EXPECT_EQ(tubes.WriteParticles(particles.data(), 25, ambient), 25);
  EXPECT_EQ(tubes.WriteParticles(particles.data(), 40, ambient), 30);
}

// One straight tube going down at speed 1, active, without particles.
TubeSystem OneActiveTube() {
  TubeSystem system;
  Tube tube;
  // Filling the path by hand draws no random numbers and leaves the tube without rings; particles
  // need only the path, speed and active flag.
  for (int32_t i = 0; i < 200; ++i) tube.path._points.push_back({0.0f, -5.0f * float(i), 0.0f});
  tube.path._step = TUBE_PATH_STEP;
  tube.speed = 1.0f;
  tube.active = true;
  system._tubes.push_back(tube);
  return system;
}

TEST(SplitParticles, AlphaFollowsAgeAndDistanceBehindTheTip) {
  struct Case {
    float s, birth, now, alpha;
  };
  // Both fades span 5 and are held between 0 and 1. At time 20 and speed 1 the tip is at 20, so s
  // = 17.5 gives (20 - 17.5) / 5 = 0.5, and a birth at 17.5 gives the same by age. A birth in the
  // future gives a negative age and so 0.
  const Case cases[] = {
      {2.0f, 0.0f, 20.0f, 1.0f},    // old, far behind the tip at 20
      {21.0f, 0.0f, 20.0f, 0.0f},   // beyond the tip
      {20.0f, 0.0f, 20.0f, 0.0f},   // at the tip
      {17.5f, 0.0f, 20.0f, 0.5f},   // halfway through the front fade
      {2.0f, 17.5f, 20.0f, 0.5f},   // halfway through fading in
      {2.0f, 20.0f, 20.0f, 0.0f},   // just born
      {2.0f, 25.0f, 20.0f, 0.0f},   // born later (a seek back)
  };
  for (const Case& c : cases) {
    TubeSystem system = OneActiveTube();
    system._tubes[0].lastEmission = c.now;  // no emission this frame
    // The starting alpha of 0.3 matches no expected value, so a particle that was not updated is
    // noticed. The speed of 0.7 has no effect because the delta is 0.
    system._tubes[0].particles.push_back({c.s, 0.7f, c.birth, 0.3f});
    system.UpdateTubeParticles(At(c.now));
    EXPECT_NEAR(system._tubes[0].particles[0].alpha, c.alpha, 1e-6f) << "s " << c.s << " birth " << c.birth;
  }
}

TEST(SplitParticles, EmittedEveryFifthOfASecondWithAlphaZeroAtTheRoot) {
  TubeSystem system = OneActiveTube();
  system.UpdateTubeParticles(At(0.1, 0.1));
  EXPECT_TRUE(system._tubes[0].particles.empty());
  // Read before the update, because emission moves the cursor past the number it uses for the
  // speed.
  const int32_t spreadBefore = SplitRandomCursors().spread;
  system.UpdateTubeParticles(At(0.3, 0.2));
  ASSERT_EQ(system._tubes[0].particles.size(), 1u);
  const TubeParticle& p = system._tubes[0].particles[0];
  // The particle is not moved in the frame that emits it, although 0.2 seconds passed.
  EXPECT_EQ(p.s, 0.0f);
  EXPECT_EQ(p.alpha, 0.0f);
  EXPECT_FLOAT_EQ(p.birth, 0.3f);
  EXPECT_FLOAT_EQ(p.speed, Random().spread25[spreadBefore] * 0.25f + 0.5f);

  system.UpdateTubeParticles(At(0.4, 0.1));
  EXPECT_EQ(system._tubes[0].particles.size(), 1u);
  // Only 0.1 seconds have passed since the last emission, so nothing was added and the reference p
  // still points into the vector. An emission here could reallocate it.
  EXPECT_FLOAT_EQ(system._tubes[0].particles[0].s, p.speed * 0.1f);
}

TEST(SplitParticles, ATubeHoldingMoreThanTenThousandIsLeftAlone) {
  // The limit is tested before emission: a tube with exactly 10000 still gets one more, and from
  // then on it is frozen, with no movement, fading or emission.
  for (int32_t count : {10000, 10001}) {
    TubeSystem system = OneActiveTube();
    system._tubes[0].particles.assign(size_t(count), TubeParticle{1.0f, 1.0f, 0.0f, 0.25f});
    system.UpdateTubeParticles(At(10.0, 0.5));
    const Tube& tube = system._tubes[0];
    const bool frozen = count > 10000;
    EXPECT_EQ(tube.particles.size(), size_t(frozen ? count : count + 1));
    EXPECT_EQ(tube.particles[0].s, frozen ? 1.0f : 1.5f);
    EXPECT_EQ(tube.particles[0].alpha, frozen ? 0.25f : 1.0f);
  }
}

TEST(SplitParticles, InactiveTubesDoNotEmit) {
  TubeSystem system = OneActiveTube();
  system._tubes[0].active = false;
  system.UpdateTubeParticles(At(5.0, 0.1));
  EXPECT_TRUE(system._tubes[0].particles.empty());
}

TEST(SplitCylinderIndices, TwoTrianglesPerSegmentBetweenNeighbouringRings) {
  const std::vector<uint32_t> indices = CreateCylinderIndices(3, 2, false);
  // Vertices 0 to 2 are the first ring and 3 to 5 the second. The last segment wraps back to
  // vertices 0 and 3, closing the tube.
  const std::vector<uint32_t> expected = {3, 0, 1, 3, 1, 4, 4, 1, 2, 4, 2, 5, 5, 2, 0, 5, 0, 3};
  EXPECT_EQ(indices, expected);
  const std::vector<uint32_t> reversed = CreateCylinderIndices(3, 2, true);
  // Swapping the second and third index of a triangle flips its winding.
  EXPECT_EQ(reversed[1], expected[2]);
  EXPECT_EQ(reversed[2], expected[1]);
  // A band needs two rings, so one ring gives no indices, and neither do zero segments.
  EXPECT_TRUE(CreateCylinderIndices(20, 1, false).empty());
  EXPECT_TRUE(CreateCylinderIndices(0, 10, false).empty());
}

TEST(SplitCylinderIndices, TheSharedListCoversAHundredThousandRings) {
  const std::vector<uint32_t> indices = CreateCylinderIndices(ROTATION_SEGMENTS, TUBE_INDEX_RINGS, false);
  // 99999 bands between 100000 rings, at 120 indices each.
  EXPECT_EQ(indices.size(), 11999880u);
  uint32_t largest = 0;
  for (uint32_t i : indices) largest = i > largest ? i : largest;
  EXPECT_EQ(largest, uint32_t(TUBE_INDEX_RINGS * ROTATION_SEGMENTS - 1));
}

TEST(SplitCamera, OrbitRadiusEasesFromStartToEnd) {
  SplitCameraParams params;
  params.rotTime = 12.0f;
  params.startRadius = 90.0f;
  params.endRadius = 45.3f;
  struct Case {
    float t, radius;
  };
  // Halfway through, the radius is the mean of 90 and 45.3; outside 0 to 12 it holds the nearer
  // end.
  const Case cases[] = {{-1.0f, 90.0f}, {0.0f, 90.0f}, {6.0f, 67.65f}, {12.0f, 45.3f}, {30.0f, 45.3f}};
  for (const Case& c : cases) EXPECT_NEAR(SplitOrbitRadius(params, c.t), c.radius, 1e-4f) << c.t;
  // Interpolating as start plus a scaled difference can miss the end by a rounding error, so exact
  // equality is asked for.
  EXPECT_EQ(SplitOrbitRadius(params, params.rotTime), params.endRadius);  // exactly

  params.rotTime = 0.0f;  // no time to change over: the end radius, never a NaN
  EXPECT_EQ(SplitOrbitRadius(params, 0.0f), params.endRadius);
}

TEST(SplitCamera, CirclesTheAxisDescendingAndLooksAtItsOwnHeight) {
  SplitCameraParams params;
  params.offsetY = 20.0f;
  params.speedY = 6.0f;
  params.rotTime = 10.0f;
  // Equal radii take the easing out, leaving only the circling to check.
  params.startRadius = params.endRadius = 50.0f;
  params.rotSpeed = 0.5f;
  params.targetJitter = 4.0f;
  params.targetJitterSpeed = 1.0f;
  // At t = 3 the height is 20 - 6 * 3 = 2 and the angle 0.5 * 3 = 1.5. The target shares that
  // height, plus a jitter of 4 * sin(3).
  const CameraPose pose = SplitCameraPose(params, 3.0f);
  EXPECT_FLOAT_EQ(pose.pos.y, 2.0f);
  EXPECT_NEAR(std::hypot(pose.pos.x, pose.pos.z), 50.0f, 1e-4f);
  EXPECT_NEAR(pose.pos.x, std::sin(1.5f) * 50.0f, 1e-4f);
  EXPECT_FLOAT_EQ(pose.target.y, 4.0f * std::sin(3.0f) + 2.0f);
  EXPECT_EQ(pose.target.x, 0.0f);
  EXPECT_EQ(pose.target.z, 0.0f);
}

TEST(SplitSun, SitsAheadAndAboveACameraLookingTowardIt) {
  const Matrix view = LookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0});
  // The field of view is 60 degrees in radians, so the focal scale is 1 / tan(30 degrees) =
  // 1.7320508.
  const Matrix viewProj = Multiply(view, PerspectiveFovLH(1.0471976f, 16.0f / 9.0f, 1.0f, 2000.0f));
  const vec2 sun = SunScreenPosition({0, 0, 0}, viewProj);
  EXPECT_NEAR(sun.x, 0.0f, 1e-5f);
  EXPECT_NEAR(sun.y, 0.2f * 1.7320508f, 1e-4f);  // tan of the elevation times the focal scale
  // The camera plane through the sun has no screen position: parked off screen, not infinite.
  const Matrix sideways = Multiply(LookAtLH({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                                   PerspectiveFovLH(1.0471976f, 1.0f, 1.0f, 2000.0f));
  // This camera looks along x, at right angles to the sun, so the divisor of the projection is
  // zero or close to it.
  const vec2 parked = SunScreenPosition({0, 0, 0}, sideways);
  EXPECT_TRUE(std::isfinite(parked.x) && std::isfinite(parked.y));
}

}  // namespace
}  // namespace kelv
