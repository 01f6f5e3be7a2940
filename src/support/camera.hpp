#pragma once
// Cameras: a position, a direction or target and an up vector turned into the view and projection
// matrices effects write into their constant buffers.
//
// Camera is steered by its owner (spline, flock, blackboard values): set _pos, _dir, _target, _up
// and _useTarget, then call Update. FreeflyCamera is steered from the keyboard so a developer can
// fly around any scene; every effect owns one and the demo engine updates it every frame.

#include "support/input.hpp"
#include "support/math.hpp"

namespace kelv {

// The size of the default back buffer every camera projects onto. The demo engine publishes it
// once the display exists, before any effect (and so any camera) is made; until then 1280x720.
void SetCameraViewport(float width, float height);

// The keyboard the free-flying cameras steer by: the application's input state, polled every
// frame. Null (as in tests and tools) holds every key up.
void SetCameraInput(const InputState* input);

class Camera {
 public:
  Camera();
  virtual ~Camera() = default;
  // Recomputes _proj, _target (unless _useTarget) and _view. delta is unused.
  virtual void Update(float delta);

  // Width over height of a viewport, each truncated to whole pixels first. Fixed at construction:
  // the display size never changes.
  static float AspectRatioOf(float width, float height);

  bool _useTarget = false;  // false: Update aims at _pos + _dir; true: at _target as the owner set it
  vec3 _pos = {0, 0, 0};
  vec3 _dir = {0, 0, 1};
  vec3 _target = {0, 0, 1};
  vec3 _right = {1, 0, 0};
  vec3 _up = {0, 1, 0};
  float _fov = 1.0471976f;  // vertical, radians (60 degrees)
  float _aspectRatio;
  float _nearPlane = 1.0f;
  float _farPlane = 2000.0f;
  Matrix _rotation = Matrix::Identity();
  Matrix _view = Matrix::Identity();
  Matrix _proj;
};

// Keys (virtual-key codes, held): A/D yaw, Q/E pitch, R/T roll; Z/C left/right, W/S forward/back,
// F/V up/down, five times as far with shift. Each call turns and moves by fixed steps, so the
// speed follows the frame rate.
class FreeflyCamera : public Camera {
 public:
  static constexpr float TURN_STEP = 0.0318309888f;  // 1/(10 pi) radians per call
  static constexpr float MOVE_STEP = 1.0f;
  static constexpr float MOVE_STEP_SHIFT = 5.0f;

  void Update(float delta) override;

  float _yaw = 0;
  float _pitch = 0;
  float _roll = 0;
};

}  // namespace kelv
