/*
 * Checks the vector, matrix, trigonometry, spline and noise helpers against hand-worked values and
 * against properties such as unit length or periodicity. Most tests run a small table of cases
 * through one function and compare with ExpectVec or ExpectMatrix, where a tolerance of 0 demands
 * equality and the default allows rounding. The matrix tests fix a row-vector convention:
 * translation sits in row 3 and the left factor of a product acts first. The noise tests share
 * tables that must be filled before sampling, so each of them calls Noise() first and can run
 * alone or in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "support/math.hpp"
#include "support/random.hpp"

namespace kelv {
namespace {

// An absolute tolerance, roughly eight float steps at 1.0, so it suits results around unit size;
// much larger values would need a wider one.
constexpr float EPS = 1e-6f;

// A NaN component fails at any tolerance, while -0 and 0 count as equal, so a test that cares
// about the sign of zero has to check it separately.
void ExpectVec(vec3 actual, vec3 expected, float tolerance = EPS) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectMatrix(const Matrix& actual, const Matrix& expected, float tolerance = EPS) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual.m[i][j], expected.m[i][j], tolerance) << "m[" << i << "][" << j << "]";
  }
}

// --- vectors ------------------------------------------------------------------------------------

TEST(Vectors, ArithmeticDotCrossAndLength) {
  // Small integers and halves are exact in float, which is why these results are compared with no
  // tolerance. Cross x, for example, is 2*6 - 3*(-5) = 27.
  const vec3 a{1, 2, 3}, b{4, -5, 6};
  ExpectVec(a + b, {5, -3, 9}, 0);
  ExpectVec(a - b, {-3, 7, -3}, 0);
  ExpectVec(a * 2.0f, {2, 4, 6}, 0);
  ExpectVec(0.5f * a, {0.5f, 1, 1.5f}, 0);
  ExpectVec(-a, {-1, -2, -3}, 0);
  EXPECT_EQ(Dot(a, b), 12.0f);
  ExpectVec(Cross(a, b), {27, 6, -13}, 0);
  ExpectVec(Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1}, 0);  // x cross y = z
  // The squares add up to 4 + 9 + 36 = 49, a perfect square, so the root is exact too.
  EXPECT_EQ(Length(vec3{2, 3, 6}), 7.0f);
  EXPECT_EQ(Length(vec2{3, 4}), 5.0f);
  EXPECT_EQ(Dot(vec4{1, 2, 3, 4}, vec4{1, 1, 1, 1}), 10.0f);
}

TEST(Normalize, UnitLengthOrZeroAtOrBelowTheThreshold) {
  struct Case {
    vec3 in, out;
  };
  // The two tiny rows bracket the cutoff: a length of 2e-7 is still scaled up to 1, while 5e-8
  // gives the zero vector instead of a division by almost nothing.
  const Case cases[] = {
      {{3, 4, 0}, {0.6f, 0.8f, 0}},
      {{0, 0, -2}, {0, 0, -1}},
      {{2e-7f, 0, 0}, {1, 0, 0}},  // just above the threshold
      {{5e-8f, 0, 0}, {0, 0, 0}},  // below it
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) ExpectVec(Normalize(c.in), c.out);
}

TEST(Perpendicular, PicksTheBranchOfTheSmallestComponent) {
  const float r13 = 1.0f / std::sqrt(13.0f);
  struct Case {
    vec3 in, out;
  };
  // The component of smallest magnitude becomes 0 and the other two swap places, one negated,
  // before normalising. {1, 2, 3} drops x and gives (0, -3, 2) / sqrt(13); its dot product with
  // the input is 2*(-3) + 3*2 = 0.
  const Case cases[] = {
      {{1, 0, 0}, {-0.0f, 0, 1}},   // y and z tie: the tie goes to y
      {{0, 0, 1}, {0, -1, 0}},      // x branch
      {{0, 1, 0}, {0, -0.0f, 1}},   // x branch
      {{1, 2, 3}, {0, -3 * r13, 2 * r13}},
      {{3, 1, 2}, {-2 * r13, 0, 3 * r13}},
      {{3, 2, 1}, {-2 * r13, 3 * r13, 0}},
      {{-5, 0.5f, 4}, Normalize({-4, 0, -5})},  // y smallest
      {{2, 5, 1}, Normalize({-5, 2, 0})},       // z smallest, x between
  };
  for (const Case& c : cases) {
    const vec3 p = Perpendicular(c.in);
    ExpectVec(p, c.out);
    // These two hold for any valid answer, so they also catch a mistake in the expected column of
    // the table.
    EXPECT_NEAR(Dot(p, c.in), 0.0f, EPS);
    EXPECT_NEAR(Length(p), 1.0f, EPS);
  }
  // ExpectVec cannot tell -0 from 0, so the sign bit is read directly.
  EXPECT_TRUE(std::signbit(Perpendicular({1, 0, 0}).x));  // the y branch negates z = 0
}

// --- trigonometry -------------------------------------------------------------------------------

TEST(ScalarSinCos, EdgeAngles) {
  struct Case {
    float angle, sin, cos, tolerance;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 1.0f, 0.0f},  // exact
      {PI, 0.0f, -1.0f, 1e-6f},
      {-PI, 0.0f, -1.0f, 1e-6f},
      {HALF_PI, 1.0f, 0.0f, 1e-6f},
      {-HALF_PI, -1.0f, 0.0f, 1e-6f},
      {7 * PI, 0.0f, -1.0f, 3e-6f},  // reduced first
      {TWO_PI + 0.5f, std::sin(0.5f), std::cos(0.5f), 2e-6f},
      {-3.0f * TWO_PI + 1.0f, std::sin(1.0f), std::cos(1.0f), 3e-6f},
  };
  for (const Case& c : cases) {
    // 99 lies outside the range of sine and cosine, so an output left unwritten fails the
    // comparison.
    float s = 99, co = 99;
    ScalarSinCos(c.angle, &s, &co);
    EXPECT_NEAR(s, c.sin, c.tolerance) << c.angle;
    EXPECT_NEAR(co, c.cos, c.tolerance) << c.angle;
  }
}

TEST(ScalarSinCos, AgreesWithTheLibraryAcrossSeveralTurns) {
  // Covers a little over three turns each way, in a step that is no simple fraction of a turn, so
  // the samples fall at varied places within it.
  for (float a = -20.0f; a <= 20.0f; a += 0.0137f) {
    float s, c;
    ScalarSinCos(a, &s, &c);
    // The reference is computed in double, so nearly all of the difference measured is the
    // function's own error. ASSERT stops at the first bad angle rather than printing thousands.
    ASSERT_NEAR(s, std::sin(double(a)), 4e-6) << a;
    ASSERT_NEAR(c, std::cos(double(a)), 4e-6) << a;
  }
}

TEST(ScalarSinCos, NonFiniteAnglesGiveNaN) {
  for (float a : {NAN, INFINITY, -INFINITY}) {
    float s, c;
    ScalarSinCos(a, &s, &c);
    EXPECT_TRUE(std::isnan(s)) << a;
    EXPECT_TRUE(std::isnan(c)) << a;
  }
}

// Past the int range the turns are whole at float precision and are taken as they are, not put
// through an int that would wrap: a whole number of turns there reduces to no angle at all.
TEST(ScalarSinCos, WholeTurnsPastTheIntRangeReduceToZero) {
  for (float turns : {2147483648.0f, 4294967296.0f, 1099511627776.0f, 1.8e19f}) {
    float s, c;
    ScalarSinCos(6.2831855f * turns, &s, &c);
    EXPECT_EQ(s, 0.0f) << turns << " turns";
    EXPECT_EQ(c, 1.0f) << turns << " turns";
  }
}

// --- matrices -----------------------------------------------------------------------------------

TEST(PerspectiveFovLH, KnownProjectionMapsNearAndFarToDepthZeroAndOne) {
  const Matrix p = PerspectiveFovLH(PI / 3, 16.0f / 9.0f, 1.0f, 2000.0f);
  // h is 1 / tan(30 degrees), w is h * 9 / 16, and r is far / (far - near) = 2000 / 1999.
  const float h = 1.7320508f, w = 0.9742786f, r = 1.0005003f;
  ExpectMatrix(p, {{{w, 0, 0, 0}, {0, h, 0, 0}, {0, 0, r, 1}, {0, 0, -r, 0}}});

  ExpectVec(TransformCoord({0, 0, 1}, p), {0, 0, 0});
  ExpectVec(TransformCoord({0, 0, 2000}, p), {0, 0, 1});
  // w takes the view depth, here 2, so the undivided (2w, -4h, 2r - r) is halved.
  ExpectVec(TransformCoord({2, -4, 2}, p), {w, -2 * h, r - r / 2});
}

TEST(LookToLH, CameraAxesAndTranslation) {
  struct Case {
    vec3 eye, dir, up;
    Matrix expected;
  };
  // The camera axes fill the columns and row 3 holds minus each axis dotted with the eye. Looking
  // along +x from (1, 2, 3), the right axis is (0, 0, -1), giving 3, -2, -1. The second row
  // repeats the first with a direction ten times as long, so length must not matter.
  const Case cases[] = {
      {{0, 0, -5}, {0, 0, 1}, {0, 1, 0}, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}}}},
      {{0, 0, -5}, {0, 0, 10}, {0, 1, 0}, {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}}}},
      {{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {3, -2, -1, 1}}}},
      // a zero direction gives zero axes, not NaNs
      {{1, 2, 3}, {0, 0, 0}, {0, 1, 0}, {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}}},
  };
  for (const Case& c : cases) ExpectMatrix(LookToLH(c.eye, c.dir, c.up), c.expected);

  // The point straight ahead lands on the view axis, one unit in front.
  const vec3 eye{1, 2, 3}, dir{0.3f, -0.4f, 0.5f};
  ExpectVec(TransformCoord(eye + Normalize(dir), LookToLH(eye, dir, {0, 1, 0})), {0, 0, 1});
  // LookAtLH takes a target point where LookToLH takes a direction, so eye + dir must give the
  // same matrix.
  ExpectMatrix(LookAtLH(eye, eye + dir, {0, 1, 0}), LookToLH(eye, dir, {0, 1, 0}));
}

TEST(LookToLH, InfiniteDirectionGivesNaN) {
  const Matrix m = LookToLH({0, 0, 0}, {INFINITY, 0, 0}, {0, 1, 0});
  // Column 2 is the viewing axis. Its z entry is expected to be NaN as well, although z was 0 in
  // the input.
  EXPECT_TRUE(std::isnan(m.m[0][2]));
  EXPECT_TRUE(std::isnan(m.m[2][2]));
}

TEST(RotationRollPitchYaw, RollThenPitchThenYaw) {
  const float q = HALF_PI;
  struct Case {
    float pitch, yaw, roll;
    vec3 in, out;
  };
  const Case cases[] = {
      {0, q, 0, {1, 0, 0}, {0, 0, -1}},  // yaw turns +x to -z (left-handed)
      {0, q, 0, {0, 0, 1}, {1, 0, 0}},
      {q, 0, 0, {0, 1, 0}, {0, 0, 1}},
      {q, 0, 0, {0, 0, 1}, {0, -1, 0}},
      {0, 0, q, {1, 0, 0}, {0, 1, 0}},
      {q, q, q, {1, 0, 0}, {1, 0, 0}},  // roll: +y, pitch: +z, yaw: +x
      {q, q, q, {0, 1, 0}, {0, 0, 1}},  // roll: -x, pitch: -x, yaw: +z
      {0, 0, 0, {1, 2, 3}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    ExpectVec(TransformCoord(c.in, RotationRollPitchYaw(c.pitch, c.yaw, c.roll)), c.out);
  }

  // Three unequal angles, none a quarter turn, so a swapped order or a wrong sign cannot cancel
  // out as it might in the table above.
  const float pitch = 0.3f, yaw = -1.1f, roll = 2.0f;
  const Matrix separate = Multiply(Multiply(RotationRollPitchYaw(0, 0, roll), RotationRollPitchYaw(pitch, 0, 0)),
                                   RotationRollPitchYaw(0, yaw, 0));
  ExpectMatrix(RotationRollPitchYaw(pitch, yaw, roll), separate);
}

TEST(Multiply, LeftOperandAppliesFirst) {
  Matrix translate = Matrix::Identity();
  translate.m[3][0] = 1, translate.m[3][1] = 2, translate.m[3][2] = 3;
  Matrix scale = Matrix::Identity();
  scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = 2;

  // The origin moves to (1, 2, 3) and is then doubled; in the other order, scaling leaves it at
  // the origin and only the move shows.
  ExpectVec(TransformCoord({0, 0, 0}, Multiply(translate, scale)), {2, 4, 6}, 0);
  ExpectVec(TransformCoord({0, 0, 0}, Multiply(scale, translate)), {1, 2, 3}, 0);
  ExpectVec(TransformCoord({1, 1, 1}, Multiply(scale, translate)), {3, 4, 5}, 0);

  Matrix a;
  // Numbers the elements 1 to 16 along the rows, so no two are alike and a mixed-up row or column
  // changes the sums below.
  for (int i = 0; i < 16; ++i) a.m[i / 4][i % 4] = float(i + 1);
  ExpectMatrix(Multiply(a, Matrix::Identity()), a, 0);
  ExpectMatrix(Multiply(Matrix::Identity(), a), a, 0);
  const Matrix aa = Multiply(a, a);  // row 0 of a times a: (1,2,3,4) x a
  EXPECT_EQ(aa.m[0][0], 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13);
  EXPECT_EQ(aa.m[0][3], 1 * 4 + 2 * 8 + 3 * 12 + 4 * 16);
  EXPECT_EQ(aa.m[3][1], 13 * 2 + 14 * 6 + 15 * 10 + 16 * 14);
}

TEST(Transpose, SwapsRowsAndColumnsAndUndoesItself) {
  Matrix a;
  for (int i = 0; i < 16; ++i) a.m[i / 4][i % 4] = float(i + 1);
  const Matrix t = Transpose(a);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(t.m[i][j], a.m[j][i]) << "m[" << i << "][" << j << "]";
  }
  ExpectMatrix(Transpose(t), a, 0);
}

TEST(TransformCoord, DividesByW) {
  Matrix m = Matrix::Identity();
  m.m[2][3] = 1;  // w = z + 1
  m.m[3][3] = 1;
  // z = 1 makes w = 2, which halves all three coordinates, z included.
  ExpectVec(TransformCoord({2, 4, 1}, m), {1, 2, 0.5f}, 0);
}

// --- splines ------------------------------------------------------------------------------------

TEST(CardinalSpline, PassesThroughPointsAndExtrapolatesWithClampedEnds) {
  CardinalSpline spline{{{0, 0, 0}, {1, 0, 0}, {2, 2, 0}, {3, 0, 0}}, 1.0f};
  struct Case {
    float t;
    vec3 expected;
  };
  // Tangents are half the difference of the neighbouring points. At t = -0.5 the weights are 1 for
  // P1, -1.125 for the first tangent and -0.375 for the second, so x = 1 - 1.125 * 0.5 - 0.375 * 1
  // = 0.0625.
  const Case cases[] = {
      {0.0f, {0, 0, 0}},  // i0 clamps to 0
      {1.0f, {1, 0, 0}},
      {2.0f, {2, 2, 0}},
      {3.0f, {3, 0, 0}},
      {4.5f, {3, 0, 0}},               // every index past the end clamps to the last point
      {0.5f, {0.4375f, -0.125f, 0}},   // 0.5 P0 + 0.5 P1 + 1/16 (P1 - P0) - 1/16 (P2 - P0)
      {-0.5f, {0.0625f, -0.375f, 0}},  // truncation: segment 0 with u = -0.5
  };
  for (const Case& c : cases) ExpectVec(spline.Interpolate(c.t), c.expected);
  ExpectVec(spline.Interpolate(1.0f), {1, 0, 0}, 0);  // exactly

  // The step is the time between points: with 2, time 2 reaches P1 and time 1 is halfway along the
  // first segment, matching the t = 0.5 row above.
  spline._step = 2.0f;
  ExpectVec(spline.Interpolate(2.0f), {1, 0, 0}, 0);
  ExpectVec(spline.Interpolate(1.0f), {0.4375f, -0.125f, 0});
}

TEST(CardinalSpline, DegenerateInputsStayInBounds) {
  const CardinalSpline empty{};
  ExpectVec(empty.Interpolate(0.5f), {0, 0, 0}, 0);
  // With one point all the clamped indices meet on it, so the tangents vanish and the time has no
  // effect.
  const CardinalSpline single{{{4, 5, 6}}, 1.0f};
  ExpectVec(single.Interpolate(0.7f), {4, 5, 6});
  ExpectVec(single.Interpolate(-3.0f), {4, 5, 6});
  const CardinalSpline two{{{0, 0, 0}, {1, 1, 1}}, 1.0f};
  // A time this large is far beyond the int range, so it has to be limited before it becomes an
  // index; the result is the end point on that side.
  ExpectVec(two.Interpolate(1e30f), {1, 1, 1});
  ExpectVec(two.Interpolate(-1e30f), {0, 0, 0});
  EXPECT_TRUE(std::isnan(two.Interpolate(NAN).x));
}

// --- noise --------------------------------------------------------------------------------------

// The tables are filled once per process, as at start-up.
const NoiseTables& Noise() {
  // A function-local static is initialised once, on the first call, and the comma expression runs
  // InitNoise as part of that.
  static const bool initialised = (InitNoise(), true);
  (void)initialised;
  return GetNoiseTables();
}

TEST(Noise, TablesComeFromTheUniformTable) {
  const NoiseTables& noise = Noise();
  // The first gradient from the first two uniform entries; the second draw is its x.
  const float a = Random().uniform[0] * 2 - 1, b = Random().uniform[1] * 2 - 1;
  const float l = std::sqrt(a * a + b * b);
  EXPECT_FLOAT_EQ(noise.gradient[0].x, b / l);
  EXPECT_FLOAT_EQ(noise.gradient[0].y, a / l);
  for (const vec2& g : noise.gradient) EXPECT_NEAR(Length(g), 1.0f, 1e-6f);

  // Sorted, the table must equal 0 to 255, which rules out duplicates and gaps. The comparison
  // with the unshuffled order has to come before the sort, which would undo the shuffle.
  std::vector<int32_t> perm(std::begin(noise.perm), std::end(noise.perm));
  std::vector<int32_t> identity(256);
  std::iota(identity.begin(), identity.end(), 0);
  EXPECT_NE(perm, identity);
  std::sort(perm.begin(), perm.end());
  EXPECT_EQ(perm, identity);
}

TEST(Noise, ZeroOnTheLatticeAndPeriodic) {
  Noise();
  // On a lattice point the offset to its own corner is zero and the other corners have no weight,
  // so the result is exactly 0 whatever the gradients are.
  for (float x : {0.0f, 1.0f, -3.0f, 17.0f, 255.0f, 256.0f, -1000.0f}) {
    for (float y : {0.0f, 2.0f, -7.0f, 300.0f}) EXPECT_EQ(Noise2(x, y), 0.0f) << x << "," << y;
  }
  // Binary fractions keep x + 256 exact, so the periodic value is exactly the same.
  for (float x : {0.25f, 0.5f, 3.375f, 100.75f, -0.75f}) {
    for (float y : {0.125f, 0.5f, 7.625f, -2.25f}) {
      EXPECT_EQ(Noise2(x + 256, y), Noise2(x, y)) << x << "," << y;
      EXPECT_EQ(Noise2(x, y + 256), Noise2(x, y)) << x << "," << y;
      // Shifts both axes at once, by two periods in x and one in y, and downwards.
      EXPECT_EQ(Noise2(x - 512, y - 256), Noise2(x, y)) << x << "," << y;
    }
  }
  // Negative coordinates use the cell below (floor, not truncation).
  EXPECT_EQ(Noise2(-0.75f, 0.25f), Noise2(255.25f, 0.25f));
  EXPECT_EQ(Noise2(0.25f, -0.75f), Noise2(0.25f, 255.25f));
}

TEST(Noise, BoundedVaryingAndContinuous) {
  Noise();
  float largest = 0.0f;
  for (float y = -8.0f; y < 8.0f; y += 0.173f) {
    for (float x = -8.0f; x < 8.0f; x += 0.137f) {
      const float n = Noise2(x, y);
      // Gradient noise in two dimensions with unit gradients peaks at sqrt(0.5), about 0.70711;
      // the limit is that value rounded up.
      ASSERT_LE(std::fabs(n), 0.7072f) << x << "," << y;
      largest = std::max(largest, std::fabs(n));
      // A jump at a cell border would exceed this: over a step of 0.001, a change of 0.01 allows a
      // slope of about 10.
      ASSERT_NEAR(Noise2(x + 1e-3f, y), n, 0.01f) << x << "," << y;
    }
  }
  // A function that returned 0 everywhere would pass both checks in the loop, so some sample has
  // to be clearly off zero.
  EXPECT_GT(largest, 0.3f);
  EXPECT_TRUE(std::isnan(Noise2(NAN, 0.5f)));
  // Both coordinates exceed the 32-bit int range; only a finite result is required, not a
  // particular value.
  EXPECT_TRUE(std::isfinite(Noise2(3e9f, -3e9f)));
}

}  // namespace
}  // namespace kelv
