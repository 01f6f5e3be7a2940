#pragma once
// A rope hanging from the tunnel's ceiling: a particle grid one particle wide, moved by Verlet
// steps under gravity and a wind whose direction keeps turning, held together by distance
// constraints to the first and second neighbours, its first particle pinned to the anchor.

#include <cstdint>
#include <vector>

#include "support/math.hpp"

namespace kelv {

struct SnakeParticle {
  vec3 position;
  vec3 previous;
  vec3 acceleration;
};

struct SnakeConstraint {
  uint16_t a;
  uint16_t b;
  float rest;
};

// What moves every rope, read once per frame.
struct SnakeForces {
  vec3 gravity = {0.0f, 0.0f, 0.0f};
  float damping = 0.0f;     // share of the velocity lost per update
  float windForce = 0.0f;   // wind acceleration
  float forceSpeed = 0.0f;  // radians per second the wind turns

  // "tunnel.gravity", "tunnel.damping", "tunnel.windForce", "tunnel.forceSpeed" (zero without a
  // blackboard).
  static SnakeForces FromBlackboard();
};

class Snake {
 public:
  static constexpr int32_t PARTICLES = 50;
  // Line-list vertices WriteLines writes for one rope.
  static constexpr int32_t LINE_VERTICES = 296;

  // Hangs the rope from anchor along direction; draws the wind angle from the cursor.
  Snake(vec3 anchor, vec3 direction, int32_t& randomCursor);

  // One Verlet step of dt seconds, two constraint passes, then the pin.
  void Update(float dt, const SnakeForces& forces);

  // Writes LINE_VERTICES line-list vertices (a zero-length segment per particle, then every link
  // twice) and returns their number.
  int32_t WriteLines(vec3* destination) const;

  int32_t _width = 1;
  int32_t _height = PARTICLES;
  vec2 _spacing = {5.0f, 5.0f};
  vec3 _anchor;
  vec3 _direction;
  int32_t _count = PARTICLES;
  float _windAngle = 0.0f;
  std::vector<SnakeParticle> _particles;
  std::vector<SnakeConstraint> _constraints;
};

}  // namespace kelv
