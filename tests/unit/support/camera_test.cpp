/*
 * Checks the free-flying camera's keyboard control and the base camera's projection, aspect ratio
 * and view. The camera reads its keys from the global App, so each keyboard test points g_App at
 * an App it owns, sets keys there and calls Update. Turning and moving go by the number of calls
 * and not by the elapsed time, so expected values are call counts times a fixed step.
 */
#include <gtest/gtest.h>

#include "app/kelv.hpp"
#include "support/camera.hpp"

namespace kelv {
namespace {

constexpr float A = FreeflyCamera::TURN_STEP;

void ExpectVec(vec3 got, vec3 want, float tolerance = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// A keyboard the camera can read: an App of its own, made the global one for the test's length.
class Freefly : public ::testing::Test {
 protected:
  Freefly() { g_App = &_app; }
  // Cleared here because _app is destroyed right after this body.
  ~Freefly() override { g_App = nullptr; }
  // Adds to the keys already held and releases none, while shift is overwritten on each call. The
  // cast keeps the index from going negative.
  void Hold(std::initializer_list<char> keys, bool shift = false) {
    for (char k : keys) _app._input.keys[uint8_t(k)] = true;
    _app._input.shift = shift;
  }
  void Run(int calls) {
    for (int i = 0; i < calls; ++i) _camera.Update(0.016f);
  }

  App _app;
  FreeflyCamera _camera;
};

TEST_F(Freefly, EachTurningKeyTurnsOneStepPerCall) {
  struct Case {
    char key;
    float yaw, pitch, roll;
  };
  const Case cases[] = {{'A', -A, 0, 0}, {'D', A, 0, 0}, {'Q', 0, -A, 0},
                        {'E', 0, A, 0},  {'R', 0, 0, A}, {'T', 0, 0, -A}};
  for (const Case& c : cases) {
    App app;
    app._input.keys[uint8_t(c.key)] = true;
    g_App = &app;
    FreeflyCamera camera;
    // A full step is expected even with no time elapsed.
    camera.Update(0.0f);
    EXPECT_FLOAT_EQ(camera._yaw, c.yaw) << c.key;
    EXPECT_FLOAT_EQ(camera._pitch, c.pitch) << c.key;
    EXPECT_FLOAT_EQ(camera._roll, c.roll) << c.key;
  }
}

TEST_F(Freefly, EachMovingKeyMovesAlongItsAxisFiveTimesFartherWithShift) {
  struct Case {
    char key;
    vec3 step;
  };
  const Case cases[] = {{'Z', {-1, 0, 0}}, {'C', {1, 0, 0}}, {'W', {0, 0, 1}},
                        {'S', {0, 0, -1}}, {'F', {0, 1, 0}}, {'V', {0, -1, 0}}};
  for (bool shift : {false, true}) {
    for (const Case& c : cases) {
      App app;
      app._input.keys[uint8_t(c.key)] = true;
      app._input.shift = shift;
      g_App = &app;
      FreeflyCamera camera;
      camera.Update(0.0f);
      // One unit per call, or five with shift.
      ExpectVec(camera._pos, c.step * (shift ? 5.0f : 1.0f));
    }
  }
}

TEST_F(Freefly, UnturnedAxesAndOpposedKeys) {
  Hold({'A', 'D', 'W'});
  Run(60);
  // Exact comparison works because one step each way cancels to zero within every call.
  EXPECT_EQ(_camera._yaw, 0.0f);
  ExpectVec(_camera._dir, {0, 0, 1});
  ExpectVec(_camera._up, {0, 1, 0});
  ExpectVec(_camera._right, {1, 0, 0});
  ExpectVec(_camera._pos, {0, 0, 60});
  ExpectVec(_camera._target, {0, 0, 1});  // a free-flying camera leaves its target alone
}

TEST_F(Freefly, FiftyCallsOfDTurnJustOverAQuarter) {
  Hold({'D'});
  Run(50);
  // Fifty steps of about 0.03183 radians; a quarter turn would be 1.5708.
  EXPECT_NEAR(_camera._yaw, 1.5915494f, 1e-5f);
  // Yaw about Y turns the view from +Z towards +X.
  EXPECT_NEAR(_camera._dir.x, std::sin(1.5915494f), 1e-4f);
  EXPECT_NEAR(_camera._dir.z, std::cos(1.5915494f), 1e-4f);
}

TEST_F(Freefly, ShiftedForwardAfterATurnFollowsTheNewDirection) {
  Hold({'D'});
  Run(25);  // about 45 degrees
  // Hold does not release keys, so without this the camera would go on turning while it moves.
  _app._input.keys[uint8_t('D')] = false;
  Hold({'W'}, true);
  Run(60);
  const float yaw = 25 * A;
  // 60 calls of 5 units make 300, along the direction reached after 25 steps of yaw.
  ExpectVec(_camera._pos, vec3{std::sin(yaw), 0, std::cos(yaw)} * 300.0f, 1e-3f);  // 60 float sums
}

TEST(Camera, StartsAtTheOriginLookingDownZWithASixtyDegreeProjection) {
  const Camera c;
  ExpectVec(c._target, {0, 0, 1});
  // 60 degrees is pi / 3; the projection's vertical scale below is 1 / tan(30 degrees), the square
  // root of 3.
  EXPECT_FLOAT_EQ(c._fov, 1.0471976f);
  EXPECT_FLOAT_EQ(c._aspectRatio, 1280.0f / 720.0f);
  EXPECT_FLOAT_EQ(c._proj.m[1][1], 1.7320508f);
  // far / (far - near), for a far plane 2000 times as distant as the near one.
  EXPECT_FLOAT_EQ(c._proj.m[2][2], 2000.0f / 1999.0f);
}

TEST(Camera, AspectRatioComesFromTheTruncatedViewport) {
  EXPECT_FLOAT_EQ(Camera::AspectRatioOf(1920.0f, 1080.0f), 1.7777778f);
  // Both sizes lose their fraction before the division: 1919 / 1080.
  EXPECT_FLOAT_EQ(Camera::AspectRatioOf(1919.9f, 1080.7f), 1919.0f / 1080.0f);
  SetCameraViewport(640.0f, 480.0f);
  EXPECT_FLOAT_EQ(Camera()._aspectRatio, 640.0f / 480.0f);
  SetCameraViewport(0.0f, 0.0f);  // no display: the last size stays
  EXPECT_FLOAT_EQ(Camera()._aspectRatio, 640.0f / 480.0f);
  // The viewport is shared by cameras created later, so the size that the start-up test expects is
  // put back.
  SetCameraViewport(1280.0f, 720.0f);
}

TEST(Camera, UpdateAimsAtPosPlusDirUnlessTheOwnerSetsATarget) {
  Camera c;
  c._pos = {1, 2, 3};
  c._dir = {0, 0, 2};
  c.Update(0.0f);
  // The direction is added at its full length, not normalized: z is 3 + 2 = 5.
  ExpectVec(c._target, {1, 2, 5});
  // The view takes the eye to the origin.
  EXPECT_NEAR(c._view.m[3][2], -3.0f, 1e-5f);

  c._useTarget = true;
  c._target = {4, 2, 3};  // looking along +X
  c.Update(0.0f);
  ExpectVec(c._target, {4, 2, 3});
  EXPECT_NEAR(c._view.m[0][2], 1.0f, 1e-5f) << "the view's z axis is the direction to the target";
}

}  // namespace
}  // namespace kelv
