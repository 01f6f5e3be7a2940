// The credits' particle wave against a blackboard loaded from text: respawning, death at the end
// of the wave, resets after a reload, the drawing cap and the text rectangles.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "blackboard/blackboard.hpp"
#include "effects/credits.hpp"
#include "support/random.hpp"

namespace kelv {
namespace {

std::string Values(int32_t count, float angleSpeed, float angleSpeedVar, float waveWidth) {
  return "namespace credits {\n"
         "  int numParticles = " + std::to_string(count) + ";\n"
         "  float particleSpeed = 1; float particleSpeedVar = 0;\n"
         "  float particleAngleSpeed = " + std::to_string(angleSpeed) + ";\n"
         "  float particleAngleSpeedVar = " + std::to_string(angleSpeedVar) + ";\n"
         "  float particleFadeSpeed = 2; float particleFadeSpeedVar = 0;\n"
         "  float angleVar = 0; float particleHeight = 5; float particleHeightVar = 0;\n"
         "  float waveWidth = " + std::to_string(waveWidth) + ";\n"
         "}\n";
}

class CreditsWave : public ::testing::Test {
 protected:
  void SetUp() override { g_Blackboard = &_blackboard; }
  void TearDown() override { g_Blackboard = nullptr; }
  void Load(const std::string& text) { ASSERT_TRUE(_blackboard.LoadFromMemory(text, nullptr)); }
  // The first step after a load rebuilds the wave; afterwards steps only move it.
  void Settle() { _credits.StepParticles(0.0f); }

  Blackboard _blackboard;
  Credits _credits{"credits", "config/credits.gb", 1};
};

TEST_F(CreditsWave, APeriodOfZeroBecomesAThousandthOfASecond) {
  const float r1 = Random().spread25[0];  // the first draw of a fresh cursor
  struct Case {
    float angleSpeed;
    float angleSpeedVar;
    float expected;
  };
  const Case cases[] = {
      {0.0f, 0.0f, TWO_PI / 0.001f},
      {2.0f, 0.0f, TWO_PI / 2.0f},
      {3.0f, 1.0f, TWO_PI / (1.0f * r1 + 3.0f)},
  };
  for (const Case& c : cases) {
    Load(Values(1, c.angleSpeed, c.angleSpeedVar, 1e6f));
    _credits._randomCursor = 0;
    const int32_t slot = 0;
    _credits.Respawn(&slot, 1);
    EXPECT_FLOAT_EQ(_credits._particles[0].angleSpeed, c.expected) << c.angleSpeed;
    EXPECT_TRUE(std::isfinite(_credits._particles[0].angle));
  }
}

TEST_F(CreditsWave, RespawnStartsAtTheLeftEndWithFiveDrawsPerParticle) {
  Load(Values(3, 4.0f, 0.0f, 250.0f));
  _credits._randomCursor = 21345;  // the cursor wraps past the end of the table
  const int32_t slots[] = {2, 0};
  _credits.Respawn(slots, 2);
  EXPECT_EQ(_credits._randomCursor, (21345 + 10) % RANDOM_TABLE_SIZE);
  for (int32_t i : slots) {
    EXPECT_EQ(_credits._particles[size_t(i)].pos, -250.0f);
    EXPECT_EQ(_credits._particles[size_t(i)].fade, 0.0f);
    EXPECT_FLOAT_EQ(_credits._particles[size_t(i)].angleSpeed, TWO_PI / 4.0f);
  }
}

TEST_F(CreditsWave, AParticleDiesOnlyOnceItIsPastTheEndOfTheWave) {
  Load(Values(1, 1.0f, 0.0f, 10.0f));
  Settle();
  CreditsParticle& p = _credits._particles[0];
  p.pos = 9.0f;
  p.speed = 1.0f;
  _credits.StepParticles(1.0f);  // exactly at the end: still alive
  EXPECT_EQ(p.pos, 10.0f);
  EXPECT_EQ(_credits._particleVerts[0].x, 10.0f);
  _credits.StepParticles(1.0f);  // beyond it: respawned at the start
  EXPECT_EQ(p.pos, -10.0f);
  EXPECT_EQ(_credits._particleVerts[0].x, 11.0f);  // the point drawn this frame is where it died
}

TEST_F(CreditsWave, TheFirstResetIsNestedAndRunsTwoThousandSteps) {
  Load(Values(4, 1.0f, 0.0f, 1000.0f));
  _credits.ResetParticles();
  // Two respawns of every particle and no deaths: ten draws per particle.
  EXPECT_EQ(_credits._randomCursor, 4 * 10);
  EXPECT_NEAR(_credits._particles[0].pos, -1000.0f + 2000 * 0.05f, 0.05f);
  // A step without a reload only moves the wave.
  _credits.StepParticles(0.05f);
  EXPECT_EQ(_credits._randomCursor, 4 * 10);
}

TEST_F(CreditsWave, AReloadWithANewCountResetsTheWave) {
  Load(Values(5, 1.0f, 0.0f, 1000.0f));
  Settle();
  ASSERT_EQ(_credits._numParticles, 5);
  Load(Values(8, 1.0f, 0.0f, 1000.0f));
  _credits.StepParticles(0.05f);
  EXPECT_EQ(_credits._numParticles, 8);
  EXPECT_EQ(_credits._particles.size(), 8u);
  EXPECT_EQ(_credits._particleVerts.size(), 8u);
  // Every particle, old or new, was respawned and has run the warm-up since.
  for (const CreditsParticle& p : _credits._particles) EXPECT_NEAR(p.pos, -1000.0f + 1001 * 0.05f, 0.05f);
}

TEST_F(CreditsWave, CountsOutsideTheBufferAreCappedOrEmpty) {
  struct Case {
    int32_t count;
    int32_t drawn;
  };
  const Case cases[] = {{MAX_PARTICLES + 100, MAX_PARTICLES}, {MAX_PARTICLES, MAX_PARTICLES}, {-3, 0}, {0, 0}};
  for (const Case& c : cases) {
    Load(Values(c.count, 1.0f, 0.0f, 1000.0f));
    Settle();
    EXPECT_EQ(_credits.DrawCount(), c.drawn) << c.count;
  }
}

TEST(CreditsText, RectangleFromTheBlackboardValues) {
  const TextRect rect = CreditsTextRect(-0.9f, 0.2f, 0.5f, ImageAspect(1024, 256));
  EXPECT_NEAR(rect.topLeft.x, -0.9f, 1e-6f);
  EXPECT_NEAR(rect.topLeft.y, 0.3f, 1e-6f);
  EXPECT_NEAR(rect.bottomRight.x, -0.1f, 1e-6f);
  EXPECT_NEAR(rect.bottomRight.y, 0.5f, 1e-6f);
}

}  // namespace
}  // namespace kelv
