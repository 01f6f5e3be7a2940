// The landscape's CPU side: the chase curve and its quartic, camera cuts and the fade, odd flock
// counts, the per-frame weights and the determinism of the flock set-up.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "blackboard/blackboard.hpp"
#include "core/scratch.hpp"
#include "effects/landscape.hpp"
#include "support/random.hpp"
#include "support/scheduler.hpp"

namespace kelv {
namespace {

TEST(ChaseStep, QuarticRootsAreTheSmallestPositiveRealOnes) {
  // The first argument is the coefficient of x^2 and the last the constant: -5 and 4 give x^4 -
  // 5x^2 + 4 = (x^2 - 1)(x^2 - 4). The middle one is 0 in these cases.
  EXPECT_NEAR(SmallestPositiveQuarticRoot(-5.0, 0.0, 4.0), 1.0f, 1e-5f);   // roots +-1, +-2
  EXPECT_NEAR(SmallestPositiveQuarticRoot(0.0, 0.0, -16.0), 2.0f, 1e-5f);  // +-2, +-2i
  EXPECT_EQ(SmallestPositiveQuarticRoot(1.0, 0.0, 1.0), NO_CHASE_DURATION); // no real root
}

TEST(ChaseStep, LandsWithinATenthOfAUnitOtherwiseEndAccelerationsStayAt50) {
  const float dt = 0.01f;
  // The first three distances are under 0.1 and must land exactly on the target; the rest follow
  // the curve.
  for (float distance : {0.02f, 0.05f, 0.09f, 0.3f, 2.0f, 25.0f, 300.0f}) {
    const vec3 p = {1, 2, 3};
    const vec3 dir = Normalize({1, 0.5f, -2});
    const vec3 q = p + dir * distance;
    // The same velocity is used at both ends, along the line to the target, so the accelerations
    // at the two ends are equal in size and opposite.
    const vec3 v = dir * 10.0f;
    const ChaseResult r = ChaseStep(p, v, q, v, dt);
    if (distance < 0.1f) {
      EXPECT_EQ(r.point.x, q.x) << distance;
      EXPECT_EQ(r.point.z, q.z) << distance;
      continue;
    }
    // The duration must exceed the step, or the point would already reach the end of the curve and
    // the checks for stopping short of the target would not hold.
    const float T = ChaseDuration(p, v, q, v, dt);
    ASSERT_GT(T, dt) << distance;
    // Inner control points of a cubic Bezier curve that leaves p and arrives at q with velocity v
    // when it is run through in T seconds.
    const vec3 b1 = p + v * (T / 3.0f), b2 = q - v * (T / 3.0f);
    // The second derivative of the curve at its start, divided by T squared because its parameter
    // runs from 0 to 1 over T seconds. With equal end velocities it comes to 6 * |distance - 10T|
    // / T^2. For distance 25 that is 50 at T = 1.233: 25 - 12.33 = 12.67, times 6 is 76, divided
    // by 1.52 is 50.
    const float a0 = Length((p - 2.0f * b1 + b2) * 6.0f) / (T * T);
    const float a1 = Length((b1 - 2.0f * b2 + q) * 6.0f) / (T * T);
    EXPECT_NEAR(std::max(a0, a1), 50.0f, 0.05f) << distance;
    EXPECT_LE(std::min(a0, a1), 50.05f) << distance;
    // It moves toward the target, not past it.
    EXPECT_GT(Dot(r.point - p, dir), 0.0f) << distance;
    EXPECT_LT(Length(r.point - p), distance) << distance;
  }
}

class LandscapeFlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The static initialiser runs InitNoise once per process, however many tests use the fixture;
    // the comma expression only gives it a value to store.
    static const bool noise = (InitNoise(), true);
    (void)noise;
    ScratchInit();
    g_Blackboard = &_blackboard;
    ASSERT_TRUE(_blackboard.LoadFromMemory(
        "namespace landscape { float clearance = 14; float slowingDistance = 20; float spacing = 6;\n"
        "  float spacingForce = 0.6; float sepScale = 1; vec3 sunDir = {0.5, 0.1, -0.8}; }\n",
        nullptr));
  }
  void TearDown() override {
    // Cleared here because _blackboard is a member and is destroyed after TearDown, which would
    // leave the global pointer dangling.
    g_Blackboard = nullptr;
    ScratchReset();
  }
  // Builds a landscape with its flocks placed. The settings must be read before SetupFlocks, which
  // takes the counts from them; the counts go in as given, so tests can pass negative or oversized
  // ones.
  std::unique_ptr<Landscape> Make(int32_t flocks, int32_t boids) {
    auto landscape = std::make_unique<Landscape>("landscape", "config/landscape.gb", 1);
    const std::string text = "{ boids: { num_flocks: " + std::to_string(flocks) +
                             "; boids_per_flock: " + std::to_string(boids) + "; }; }";
    landscape->OnConfigChanged(std::vector<char>(text.begin(), text.end()));
    landscape->SetupFlocks();
    return landscape;
  }
  Blackboard _blackboard;
};

TEST_F(LandscapeFlocks, CutsAndFadeFollowTheLocalTime) {
  // Seven flocks make 6, the highest flock index named by the cuts, a valid one.
  auto landscape = Make(7, 4);
  struct Step {
    float now;
    int32_t cut;
    int32_t flock;
    float fade;
  };
  // The rows run in order on one landscape, and each depends on the state left by the one before.
  // Without a cut, the fade is the seconds since the last cut or until the next, whichever is
  // less, capped at 1: 3.75 is 0.25 after the cut at 3.5, and 14.6 is 0.4 before the one at 15. A
  // step that takes a cut keeps the old fade, so 19.0 still shows the 0.5 from 18.5.
  const Step steps[] = {
      {10.0f, 0, 2, 1.0f},   // the first step takes the first cut whatever the time; fade untouched
      {0.5f, 0, 2, 0.5f},    // rising during the first second
      {2.0f, 0, 2, 1.0f},
      {3.0f, 0, 2, 0.5f},    // falling during the last second before the next cut
      {3.5f, 1, 6, 0.5f},    // the cut leaves the fade as it was
      {3.75f, 1, 6, 0.25f},
      {14.6f, 1, 6, 0.4f},
      {15.0f, 2, 5, 0.4f},
      {18.5f, 2, 5, 0.5f},
      {19.0f, 3, 2, 0.5f},
      {19.5f, 3, 2, 0.5f},
      {25.0f, 3, 2, 1.0f},
  };
  for (const Step& s : steps) {
    landscape->TakeCameraCuts(s.now);
    EXPECT_EQ(landscape->_cutIndex, s.cut) << s.now;
    EXPECT_EQ(landscape->_currentFlock, s.flock) << s.now;
    EXPECT_EQ(landscape->_camera._flock, landscape->_flocks[s.flock].get()) << s.now;
    EXPECT_NEAR(landscape->_fade, s.fade, 1e-5f) << s.now;
  }
  // A cut places the camera near the flock's centre: x within 20, 5 to 10 above, 5 to 20 along z.
  auto fresh = Make(7, 4);
  // A flock works out its centre while it updates, so a step has to come before the cut that
  // places the camera relative to it.
  fresh->StepFlocks(0.01f);
  fresh->TakeCameraCuts(0.0f);
  const vec3 offset = fresh->_camera._pos - fresh->_flocks[2]->_center;
  EXPECT_LE(std::fabs(offset.x), 20.0f);
  EXPECT_GE(offset.y, 5.0f);
  EXPECT_LE(offset.y, 10.0f);
  EXPECT_GE(offset.z, 5.0f);
  EXPECT_LE(offset.z, 20.0f);
}

TEST_F(LandscapeFlocks, OddFlockCountsStaySafe) {
  struct Case {
    int32_t flocks, boids;
    int32_t expectedFlocks, expectedPerFlock;
  };
  // Negative counts become 0 and too many flocks are cut to MAX_FLOCKS. The last case has two
  // flocks without boids, which still exist for the camera to follow.
  const Case cases[] = {{3, 5, 3, 5}, {0, 5, 0, 0}, {-4, 5, 0, 0}, {200, 2, MAX_FLOCKS, 2}, {2, -1, 2, 0}};
  for (const Case& c : cases) {
    auto landscape = Make(c.flocks, c.boids);
    EXPECT_EQ(landscape->FlockCount(), c.expectedFlocks) << c.flocks;
    EXPECT_EQ(landscape->TotalBoids(), c.expectedFlocks * c.expectedPerFlock) << c.flocks;
    // Cuts name flocks 2, 6, 5 and 2: each lands on an existing flock (or none without flocks).
    for (float now : {0.0f, 3.5f, 15.0f, 19.0f, 30.0f}) {
      landscape->StepFlocks(0.01f);
      landscape->TakeCameraCuts(now);
      if (c.expectedFlocks > 0) {
        ASSERT_LT(landscape->_currentFlock, c.expectedFlocks);
        EXPECT_EQ(landscape->_camera._flock, landscape->_flocks[landscape->_currentFlock].get());
      } else {
        EXPECT_EQ(landscape->_camera._flock, nullptr);
      }
      // Also runs with no flock at all and with empty flocks, where a centre averaged over zero
      // boids would turn the camera position into NaN.
      landscape->_camera.Update(0.01f);
      EXPECT_TRUE(std::isfinite(landscape->_camera._pos.x));
    }
    EXPECT_EQ(landscape->_cutIndex, 3);  // the closing entry is never reached
  }
}

TEST_F(LandscapeFlocks, ClearanceWeightFollowsTheFrameFormula) {
  auto landscape = Make(3, 2);
  const float t = 1.25f;
  landscape->UpdateFlockWeights(t);
  const BoidsSettings& b = landscape->_settings.boids;
  for (int32_t i = 0; i < 3; ++i) {
    // The flock index shifts the phase, so at one moment each flock gets a different clearance
    // weight.
    const float a = b.separation_scale * std::sin(float(i) + t);
    const float c = b.cohesion_scale * std::cos((float(i) + t) * 1.5f);
    const float d = a + b.wander_scale + c + b.alignment_scale + b.follow_scale;
    // Clearance is divided by the sum of all five terms, the two weights below by a sum of three
    // unvaried scales, so the three need not add up to 1.
    EXPECT_FLOAT_EQ(landscape->_flocks[i]->Weight(landscape->_clearance.get()), b.follow_scale / d);
    const float g = 1.0f / (b.wander_scale + b.cohesion_scale + b.follow_scale);
    // The scales do not go by the behaviours' names: the path follower takes wander_scale, spacing
    // takes cohesion_scale and clearance takes follow_scale.
    EXPECT_FLOAT_EQ(landscape->_flocks[i]->Weight(&landscape->_flocks[i]->_followPath), b.wander_scale * g);
    EXPECT_FLOAT_EQ(landscape->_flocks[i]->Weight(landscape->_spacing.get()), b.cohesion_scale * g);
  }
}

TEST_F(LandscapeFlocks, TwoSetUpsPlaceEveryBoidAlike) {
  // Each landscape has its own cursors into the shared random tables, so the first set-up does not
  // shift the draws of the second.
  auto a = Make(8, 16);
  auto b = Make(8, 16);
  for (int32_t f = 0; f < 8; ++f) {
    for (int32_t i = 0; i < 16; ++i) {
      EXPECT_EQ(a->_flocks[f]->_positions[size_t(i)].x, b->_flocks[f]->_positions[size_t(i)].x);
      EXPECT_EQ(a->_flocks[f]->_positions[size_t(i)].y, b->_flocks[f]->_positions[size_t(i)].y);
    }
  }
  // Flock 0 starts at waypoint integers[0] % 100; its first boid takes uniform[0] and uniform[1].
  const RandomTables& r = Random();
  const vec3 w = a->_waypoints._points[size_t(r.integers[0] % 100)];
  // Maps a draw from 0..1 to -20..20, so 0.75 gives 10. The first draw moves the boid along z and
  // the second along x.
  const float av = r.uniform[0] * 40.0f - 20.0f, bv = r.uniform[1] * 40.0f - 20.0f;
  EXPECT_FLOAT_EQ(a->_flocks[0]->_positions[0].x, w.x + bv);
  EXPECT_FLOAT_EQ(a->_flocks[0]->_positions[0].z, w.z + av);
  EXPECT_EQ(a->_randomIntCursor, 8);
  // Two draws per boid: 8 * 16 * 2 = 256. The integer cursor above moves once per flock.
  EXPECT_EQ(a->_randomFloatCursor, 8 * 16 * 2);
  EXPECT_EQ(a->_waypoints._points.size(), 100u);
  EXPECT_NEAR(a->_waypoints._points[25].x, 500.0f, 0.01f);
}

// A few fixed steps of flocks on real workers, with the camera following.
class LandscapeConcurrent : public LandscapeFlocks {};

TEST_F(LandscapeConcurrent, FixedStepsOnWorkersKeepEveryBoidFinite) {
  auto scheduler = std::make_unique<Scheduler>();
  ASSERT_TRUE(scheduler->Start(4));
  // Set only once the workers have started, so a failed start leaves no pointer to a destroyed
  // scheduler. It is cleared again before the scheduler goes out of scope.
  g_Scheduler = scheduler.get();
  auto landscape = Make(8, 32);
  FixedUpdateState state;
  for (int step = 0; step < 30; ++step) {
    state.localTime = int64_t(step) * 10000000;
    landscape->FixedUpdate(state);
  }
  g_Scheduler = nullptr;
  for (int32_t f = 0; f < landscape->FlockCount(); ++f) {
    for (const vec3& p : landscape->_flocks[f]->_positions) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    // Set-up alone does not show that the workers ran; a velocity other than zero shows that the
    // flock was really stepped.
    EXPECT_NE(landscape->_flocks[f]->_velocities[0].x, 0.0f);
  }
  // The last step's time is 29 * 10000000, still short of the cut at 3.5 seconds, so the first cut
  // stays current.
  EXPECT_EQ(landscape->_cutIndex, 0);
}

}  // namespace
}  // namespace kelv
