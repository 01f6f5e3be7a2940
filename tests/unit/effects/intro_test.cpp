// The intro's CPU side: rings, the random cursor they share, the particle slices and the text
// rectangles.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/scratch.hpp"
#include "effects/intro.hpp"
#include "support/random.hpp"
#include "support/scheduler.hpp"

namespace kelv {
namespace {

std::vector<char> Text(const std::string& s) { return {s.begin(), s.end()}; }

TEST(RadialEmitter, SpawnDrawsTheSeventhEntryAndTurnsAtAQuarterOfItsAngle) {
  struct Case {
    int32_t cursor;
    int32_t entry;
    int32_t next;
  };
  // The cursor moves by seven per spawn and wraps at the table size, never reaching it.
  const Case cases[] = {{0, 6, 7}, {100, 106, 107}, {21340, 21346, 0}, {21343, 2, 3}};
  for (const Case& c : cases) {
    RadialEmitter ring;
    ring.radius = 50.0f;
    ring.maxParticles = 1;
    ring.positions.resize(1);
    ring.angles.resize(1);
    ring.speeds.resize(1);
    g_radialEmitterCursor = c.cursor;
    ring.Spawn(0);
    const float a = Random().uniform[c.entry] * 0.9f + 0.1f;
    EXPECT_EQ(g_radialEmitterCursor, c.next) << c.cursor;
    EXPECT_FLOAT_EQ(ring.angles[0], a) << c.cursor;
    EXPECT_FLOAT_EQ(ring.speeds[0], a * 0.25f) << c.cursor;
    EXPECT_FLOAT_EQ(ring.positions[0].x, std::sin(a) * 50.0f);
    EXPECT_FLOAT_EQ(ring.positions[0].z, std::cos(a) * 50.0f);
    EXPECT_EQ(ring.positions[0].y, 0.0f);
    EXPECT_EQ(ring.positions[0].w, 1.0f);
  }
}

TEST(RadialEmitter, EverySpawnedAngleLiesBetweenATenthAndOne) {
  g_radialEmitterCursor = 0;
  RadialEmitter ring;
  ring.radius = 25.0f;
  ring.maxParticles = RANDOM_TABLE_SIZE;  // one spawn per table entry the cursor can land on
  ring.positions.resize(size_t(ring.maxParticles));
  ring.angles.resize(size_t(ring.maxParticles));
  ring.speeds.resize(size_t(ring.maxParticles));
  for (int32_t i = 0; i < ring.maxParticles; ++i) ring.Spawn(i);
  for (int32_t i = 0; i < ring.maxParticles; ++i) {
    ASSERT_GE(ring.angles[size_t(i)], 0.1f) << i;
    ASSERT_LE(ring.angles[size_t(i)], 1.0f) << i;
  }
}

TEST(RadialEmitter, CreateFillsTheRingAndWarmsItUp) {
  g_radialEmitterCursor = 0;
  RadialEmitter ring;
  ring.Create(75.0f, 40);
  EXPECT_EQ(ring.count, 40);
  // Two rounds of spawns: one by Create, one by the first warm-up step.
  EXPECT_EQ(g_radialEmitterCursor, 2 * 40 * 7);
  for (int32_t i = 0; i < ring.count; ++i) {
    const vec4 p = ring.positions[size_t(i)];
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 75.0f, 1e-3f);
    EXPECT_GE(ring.angles[size_t(i)], 0.0f);
    EXPECT_LT(ring.angles[size_t(i)], TWO_PI);
  }
  // Fifty seconds at a quarter of the start angle per second have moved every particle on.
  g_radialEmitterCursor = 0;
  RadialEmitter fresh;
  fresh.Create(75.0f, 1);
  const float a = Random().uniform[13] * 0.9f + 0.1f;  // the second spawn's draw
  float expected = a;
  for (int step = 0; step < 1000; ++step) expected = std::fmod(0.05f * (a * 0.25f) + expected, TWO_PI);
  EXPECT_FLOAT_EQ(fresh.angles[0], expected);
}

TEST(RadialEmitter, NoTimeLeavesTheRingStill) {
  g_radialEmitterCursor = 0;
  RadialEmitter ring;
  ring.Create(100.0f, 8);
  const std::vector<vec4> before = ring.positions;
  ring.Update(0.0f);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(ring.positions[i].x, before[i].x);
    EXPECT_EQ(ring.positions[i].z, before[i].z);
  }
}

TEST(Intro, CreatesTwentyRingsSpacedTwentyFiveApart) {
  Intro intro("intro", "config/intro.gb", 1);
  intro.OnConfigChanged(Text("{ num_particles: 3; }"));
  intro.CreateRings();
  ASSERT_EQ(intro._numEmitters, 20);
  for (int32_t k = 0; k < 20; ++k) {
    EXPECT_EQ(intro._emitters[size_t(k)].radius, 25.0f * float(k + 1));
    EXPECT_EQ(intro._emitters[size_t(k)].count, 3);
  }
}

TEST(Intro, ParticlesPerRingKeepEveryRingInsideOneSlice) {
  const std::pair<int32_t, int32_t> cases[] = {{500, 500}, {501, 500}, {100000, 500}, {0, 0}, {-7, 0}, {1, 1}};
  for (const auto& [requested, expected] : cases) EXPECT_EQ(ParticlesPerRing(requested, 20), expected) << requested;
  EXPECT_EQ(ParticlesPerRing(10, 0), 0);
}

TEST(Intro, SlicesGoRoundWithNoOverwriteAndDiscardWhenTheyWrap) {
  // Each frame: one update maps (BeginParticleFrame), one render moves to the next slice.
  int32_t vbFrame = 0;
  std::vector<std::pair<int32_t, MapType>> seen;
  for (int frame = 0; frame < 8; ++frame) {
    const MapType type = BeginParticleFrame(vbFrame);
    seen.emplace_back(vbFrame, type);
    ++vbFrame;
  }
  const auto N = D3D11_MAP_WRITE_NO_OVERWRITE, D = D3D11_MAP_WRITE_DISCARD;
  const std::vector<std::pair<int32_t, MapType>> expected = {{0, N}, {1, N}, {2, N}, {0, D},
                                                             {1, N}, {2, N}, {0, D}, {1, N}};
  EXPECT_EQ(seen, expected);

  // An index pushed past the last slice (two intros sharing it) wraps instead of writing beyond.
  int32_t pushed = 5;
  EXPECT_EQ(BeginParticleFrame(pushed), D);
  EXPECT_EQ(pushed, 0);
}

TEST(Intro, TextRectanglesFromBlackboardValues) {
  const TextRect rect = IntroTextRect(0.9f, 0.2f, 0.5f, ImageAspect(1024, 256));
  EXPECT_NEAR(rect.topLeft.x, 0.1f, 1e-6f);
  EXPECT_NEAR(rect.topLeft.y, 0.3f, 1e-6f);
  EXPECT_NEAR(rect.bottomRight.x, 0.9f, 1e-6f);
  EXPECT_NEAR(rect.bottomRight.y, 0.5f, 1e-6f);
  // A picture that failed to load has no size: an empty rectangle, not a division by zero.
  EXPECT_EQ(ImageAspect(1024, 0), 0.0f);
  const TextRect empty = IntroTextRect(0.9f, 0.2f, 0.5f, ImageAspect(0, 0));
  EXPECT_EQ(empty.topLeft.x, empty.bottomRight.x);
}

// Ring tasks on real worker threads, as the demo runs them.
class IntroConcurrentTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    ScratchInit();
    _scheduler = std::make_unique<Scheduler>();
    ASSERT_TRUE(_scheduler->Start(3));
    g_Scheduler = _scheduler.get();
  }
  void TearDown() override {
    g_Scheduler = nullptr;
    _scheduler.reset();
    ScratchReset();
  }
  std::unique_ptr<Scheduler> _scheduler;
};

TEST_F(IntroConcurrentTasks, RingsAdvanceAndCopyIntoOneSliceInOrder) {
  g_radialEmitterCursor = 0;
  RadialEmitter rings[20];
  for (int k = 0; k < 20; ++k) rings[k].Create(25.0f * float(k + 1), 500);
  RadialEmitter reference[20];
  g_radialEmitterCursor = 0;
  for (int k = 0; k < 20; ++k) reference[k].Create(25.0f * float(k + 1), 500);

  UpdateRings(rings, 20, 0.25f);
  for (RadialEmitter& ring : reference) ring.Update(0.25f);

  std::vector<vec4> slice(MAX_NUM_PARTICLES + 16, vec4{-1, -1, -1, -1});
  ASSERT_EQ(CopyRingsToSlice(rings, 20, slice.data()), 10000);
  for (int k = 0; k < 20; ++k) {
    for (int i = 0; i < 500; ++i) {
      const vec4 v = slice[size_t(k * 500 + i)];
      ASSERT_EQ(v.x, reference[k].positions[size_t(i)].x) << k << " " << i;
      ASSERT_EQ(v.z, reference[k].positions[size_t(i)].z) << k << " " << i;
    }
  }
  EXPECT_EQ(slice[MAX_NUM_PARTICLES].x, -1.0f);
}

TEST_F(IntroConcurrentTasks, OverfullRingsStopAtTheEndOfTheSlice) {
  RadialEmitter rings[20];
  for (int k = 0; k < 20; ++k) rings[k].Create(10.0f, 600);  // 12000 particles for 10000 places
  std::vector<vec4> slice(MAX_NUM_PARTICLES + 1024, vec4{-1, -1, -1, -1});
  EXPECT_EQ(CopyRingsToSlice(rings, 20, slice.data()), MAX_NUM_PARTICLES);
  for (size_t i = MAX_NUM_PARTICLES; i < slice.size(); ++i) ASSERT_EQ(slice[i].x, -1.0f) << i;
}

}  // namespace
}  // namespace kelv
