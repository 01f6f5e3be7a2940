/*
 * Builds view and projection matrices from vectors the owner sets or from held keys. Two file-wide
 * values feed the cameras: the viewport size is read only during construction, so later changes
 * miss existing cameras, while the input pointer is read afresh on each keyboard-steered update.
 */
#include "support/camera.hpp"

namespace kelv {

namespace {

float g_viewportWidth = 1280.0f;
float g_viewportHeight = 720.0f;

const InputState* g_cameraInput = nullptr;

// Letter key codes equal uppercase ASCII, so 'A' reads keys[65]; a lowercase letter would test
// another key.
bool KeyHeld(char key) { return g_cameraInput != nullptr && g_cameraInput->keys[uint8_t(key)]; }

}  // namespace

void SetCameraInput(const InputState* input) { g_cameraInput = input; }

void SetCameraViewport(float width, float height) {
  // Tests the truncated sizes because AspectRatioOf divides by them: a height of 0.5 becomes 0.
  if (int32_t(width) <= 0 || int32_t(height) <= 0) return;  // no usable display: keep the default
  g_viewportWidth = width;
  g_viewportHeight = height;
}

Camera::Camera()
    : _aspectRatio(AspectRatioOf(g_viewportWidth, g_viewportHeight)),
      _proj(PerspectiveFovLH(_fov, _aspectRatio, 1.0f, 2000.0f)) {}

float Camera::AspectRatioOf(float width, float height) {
  return float(int32_t(width)) / float(int32_t(height));
}

void Camera::Update(float) {
  _proj = PerspectiveFovLH(_fov, _aspectRatio, _nearPlane, _farPlane);
  if (!_useTarget) _target = _pos + _dir;
  _view = LookToLH(_pos, _target - _pos, _up);
}

void FreeflyCamera::Update(float) {
  if (KeyHeld('A')) _yaw -= TURN_STEP;
  if (KeyHeld('D')) _yaw += TURN_STEP;
  if (KeyHeld('Q')) _pitch -= TURN_STEP;
  if (KeyHeld('E')) _pitch += TURN_STEP;
  if (KeyHeld('R')) _roll += TURN_STEP;
  if (KeyHeld('T')) _roll -= TURN_STEP;

  // The axes are rebuilt from the accumulated angles, so a _dir or _up set from outside is
  // overwritten here.
  _rotation = RotationRollPitchYaw(_pitch, _yaw, _roll);
  _dir = TransformCoord({0, 0, 1}, _rotation);
  _up = TransformCoord({0, 1, 0}, _rotation);
  // Up x forward gives right in left-handed axes: (0,1,0) x (0,0,1) = (1,0,0).
  _right = Cross(_up, _dir);

  const bool shift = g_cameraInput != nullptr && g_cameraInput->shift;
  const float s = shift ? MOVE_STEP_SHIFT : MOVE_STEP;
  if (KeyHeld('Z')) _pos -= s * _right;
  if (KeyHeld('C')) _pos += s * _right;
  if (KeyHeld('W')) _pos += s * _dir;
  if (KeyHeld('S')) _pos -= s * _dir;
  if (KeyHeld('F')) _pos += s * _up;
  if (KeyHeld('V')) _pos -= s * _up;

  _view = LookToLH(_pos, (_pos + _dir) - _pos, _up);
  _proj = PerspectiveFovLH(_fov, _aspectRatio, _nearPlane, _farPlane);
}

}  // namespace kelv
