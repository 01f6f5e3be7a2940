// Flocks and their behaviours: the empty flock, force limiting, the spacing springs and their shared
// cursor, the path follower's start search and the clearance behaviour's slowing down.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "blackboard/blackboard.hpp"
#include "effects/boids.hpp"
#include "effects/terrain.hpp"
#include "support/random.hpp"

namespace kelv {
namespace {

// Writes one fixed force to every boid and counts its calls.
class ConstantForce : public FlockBehaviour {
 public:
  explicit ConstantForce(vec3 force) : _force(force) {}
  void Apply(const BehaviourContext& ctx) override {
    ++_calls;
    for (int32_t i = ctx.begin; i < ctx.end; ++i) ctx.forces[_index][i] += _force;
  }
  vec3 _force;
  int _calls = 0;
};

class Boids : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool noise = (InitNoise(), true);
    (void)noise;
    g_Blackboard = &_blackboard;
    ASSERT_TRUE(_blackboard.LoadFromMemory(
        "namespace landscape {\n"
        "  float clearance = 20; float slowingDistance = 10; float spacing = 4; float spacingForce = 2;\n"
        "}\n",
        nullptr));
  }
  void TearDown() override { g_Blackboard = nullptr; }
  Blackboard _blackboard;
};

TEST_F(Boids, AnEmptyFlockDoesNothing) {
  Flock flock(0, 10.0f, 10.0f, nullptr);
  ConstantForce force({1, 0, 0});
  flock.AddBehaviour(&force, 1.0f);
  flock._center = {7, 8, 9};
  flock.Update(0.01f);
  EXPECT_EQ(force._calls, 0);
  EXPECT_EQ(flock._center.x, 7.0f);
  EXPECT_EQ(flock._center.z, 9.0f);
}

TEST_F(Boids, SummedForceIsLimitedToMaxForceAndIntegrated) {
  struct Case {
    vec3 first, second;
    vec3 expected;
  };
  const Case cases[] = {
      {{1, 4, 0}, {2, 0, 0}, {3, 4, 0}},    // exactly maxForce long: kept as it is
      {{6, 0, 0}, {0, 8, 0}, {3, 4, 0}},    // twice as long: scaled to maxForce
      {{1, 0, 0}, {0, 1, 0}, {1, 1, 0}},    // shorter: kept
  };
  for (const Case& c : cases) {
    Flock flock(2, 10.0f, 5.0f, nullptr);
    flock._positions = {{0, 0, 0}, {2, 4, 6}};
    ConstantForce a(c.first), b(c.second);
    flock.AddBehaviour(&a, 1.0f);
    flock.AddBehaviour(&b, 1.0f);
    EXPECT_EQ(b._index, 1);
    flock.Update(0.5f);
    EXPECT_EQ(flock._center.y, 2.0f);  // taken before the boids move
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(flock._accelerations[size_t(i)].x, c.expected.x);
      EXPECT_EQ(flock._accelerations[size_t(i)].y, c.expected.y);
      EXPECT_EQ(flock._velocities[size_t(i)].x, c.expected.x * 0.5f);
    }
    EXPECT_EQ(flock._positions[1].x, 2.0f + c.expected.x * 0.25f);  // the new velocity moves it
    EXPECT_EQ(flock._positions[1].y, 4.0f + c.expected.y * 0.25f);
  }
}

TEST_F(Boids, AddingBeyondFiveBehavioursIsRefusedAndWeightsAreFoundByPointer) {
  Flock flock(1, 1.0f, 1.0f, nullptr);
  ConstantForce forces[6] = {ConstantForce({0, 0, 0}), ConstantForce({0, 0, 0}), ConstantForce({0, 0, 0}),
                             ConstantForce({0, 0, 0}), ConstantForce({0, 0, 0}), ConstantForce({0, 0, 0})};
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(flock.AddBehaviour(&forces[i], float(i)));
  EXPECT_FALSE(flock.AddBehaviour(&forces[5], 1.0f));
  EXPECT_TRUE(flock.SetWeight(&forces[3], 0.25f));
  EXPECT_EQ(flock.Weight(&forces[3]), 0.25f);
  EXPECT_FALSE(flock.SetWeight(&forces[5], 1.0f));
}

TEST_F(Boids, SpacingSkipsBoidsAtTheSamePlace) {
  SpacingBehaviour spacing;
  for (int32_t count : {1, 3}) {
    Flock flock(count, 10.0f, 100.0f, nullptr);
    for (vec3& p : flock._positions) p = {5, 5, 5};
    flock.AddBehaviour(&spacing, 1.0f);
    g_spacingCursor = 0;
    flock.Update(0.01f);
    EXPECT_EQ(g_spacingCursor.load(), 2 * count);  // count pairs drawn
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(flock._forces[0][size_t(i)].x, 0.0f) << count;
      EXPECT_FALSE(std::isnan(flock._positions[size_t(i)].x)) << count;
    }
  }
}

TEST_F(Boids, SpacingPullsDrawnPairsTowardTheRestDistanceIgnoringTheWeight) {
  // Find a start for the cursor where the first pair of a two-boid flock is (0, 1).
  const RandomTables& r = Random();
  int32_t start = 0;
  while (!(r.integers[start] % 2 == 0 && r.integers[start + 1] % 2 == 1)) ++start;
  SpacingBehaviour spacing;
  Flock flock(2, 10.0f, 1000.0f, nullptr);
  flock._positions = {{0, 0, 0}, {10, 0, 0}};
  flock.AddBehaviour(&spacing, 0.001f);
  g_spacingCursor = start;
  std::vector<vec3> f(2, vec3{0, 0, 0});
  vec3* forces[MAX_FLOCK_BEHAVIOURS] = {f.data(), f.data(), f.data(), f.data(), f.data()};
  // Pairs come from the whole flock even when the range covers one boid.
  const BehaviourContext ctx = {2, flock._positions.data(), flock._velocities.data(), flock._accelerations.data(),
                                forces, 0, 1, 0.001f, &flock};
  spacing.Apply(ctx);
  // First pair: d = 10, k = (10 - 4) / 10 * 2 * 0.5 = 0.6, delta = (10, 0, 0) * 0.6 = 6. The second
  // pair adds its own push; the two boids always get equal and opposite forces.
  EXPECT_EQ(g_spacingCursor.load(), start + 4);
  EXPECT_FLOAT_EQ(f[0].x, -f[1].x);
  const int32_t a2 = r.integers[start + 2] % 2, b2 = r.integers[start + 3] % 2;
  const float second = a2 == b2 ? 0.0f : 6.0f;  // either way round, boid 0 is pushed toward boid 1
  EXPECT_FLOAT_EQ(f[0].x, 6.0f + second);
}

TEST_F(Boids, PathStartIsTheFirstNearestSampleThenAdvances) {
  CardinalSpline still;
  still._points = {{3, 0, 0}, {3, 0, 0}, {3, 0, 0}};  // every sample ties: the first wins
  CardinalSpline line;
  line._points = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
  struct Case {
    const CardinalSpline* path;
    vec3 boid;
    float start;
  };
  const Case cases[] = {
      {&still, {50, 1, 0}, 0.0f},
      {&line, {20, 1, 0}, 2.0f},
      {&line, {-40, 0, 0}, 0.0f},
      {&line, {14, 0, 0}, 1.4f},
  };
  for (const Case& c : cases) {
    Flock flock(1, 10.0f, 1e6f, c.path);
    flock._positions[0] = c.boid;
    flock.AddBehaviour(&flock._followPath, 1.0f);
    flock.Update(0.01f);
    ASSERT_EQ(flock._followPath._params.size(), 1u);
    EXPECT_NEAR(flock._followPath._params[0], c.start + 0.005f, 1e-4f) << c.boid.x;
    flock.Update(0.01f);
    EXPECT_NEAR(flock._followPath._params[0], c.start + 0.01f, 1e-4f);
  }
  // The desired velocity points at the path point at maxSpeed: (desired - velocity) x weight.
  Flock flock(1, 10.0f, 1e6f, &line);
  flock._positions[0] = {10, 5, 0};
  flock.AddBehaviour(&flock._followPath, 0.5f);
  flock.Update(0.01f);
  EXPECT_NEAR(flock._accelerations[0].y, -5.0f, 1e-3f);
  EXPECT_NEAR(flock._accelerations[0].x, 0.0f, 1e-3f);
}

TEST_F(Boids, ClearanceSlowsDownWithinTheSlowingDistance) {
  TerrainClearanceBehaviour clearance;
  struct Case {
    float below;           // boid under its target by this much
    float slowingDistance;
    float speed;           // expected desired speed, maxSpeed 8
  };
  const Case cases[] = {{5.0f, 10.0f, 4.0f}, {2.5f, 10.0f, 2.0f}, {20.0f, 10.0f, 8.0f}, {5.0f, 0.0f, 8.0f}};
  for (const Case& c : cases) {
    ASSERT_TRUE(_blackboard.LoadFromMemory("namespace landscape { float clearance = 20; float slowingDistance = " +
                                               std::to_string(c.slowingDistance) + "; }\n",
                                           nullptr));
    Flock flock(1, 8.0f, 1e6f, nullptr);
    const float x = 37.0f, z = -12.0f;
    flock._positions[0] = {x, 20.0f + GroundHeight(x, z) - c.below, z};
    flock.AddBehaviour(&clearance, 0.5f);
    flock.Update(0.01f);
    EXPECT_NEAR(flock._accelerations[0].y, c.speed * 0.5f, 1e-3f) << c.below << " " << c.slowingDistance;
    EXPECT_NEAR(flock._accelerations[0].x, 0.0f, 1e-5f);
  }
}

// Several flocks apply one shared SpacingBehaviour at once: every draw advances the shared cursor.
class BoidsConcurrent : public Boids {};

TEST_F(BoidsConcurrent, SharedSpacingLosesNoDraw) {
  SpacingBehaviour spacing;
  constexpr int kFlocks = 4, kBoids = 50, kSteps = 20;
  std::vector<std::unique_ptr<Flock>> flocks;
  for (int f = 0; f < kFlocks; ++f) {
    flocks.push_back(std::make_unique<Flock>(kBoids, 10.0f, 10.0f, nullptr));
    for (int i = 0; i < kBoids; ++i) flocks.back()->_positions[size_t(i)] = {float(i), float(f), 0};
    flocks.back()->AddBehaviour(&spacing, 1.0f);
  }
  g_spacingCursor = 0;
  std::vector<std::thread> threads;
  for (int f = 0; f < kFlocks; ++f) {
    threads.emplace_back([&, f] {
      for (int s = 0; s < kSteps; ++s) flocks[size_t(f)]->Update(0.01f);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(g_spacingCursor.load(), (kFlocks * kSteps * kBoids * 2) % RANDOM_TABLE_SIZE);
}

}  // namespace
}  // namespace kelv
