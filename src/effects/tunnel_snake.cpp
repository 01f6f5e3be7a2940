#include "effects/tunnel_snake.hpp"

#include <cmath>

#include "effects/blackboard_reads.hpp"
#include "support/random.hpp"

namespace kelv {

SnakeForces SnakeForces::FromBlackboard() {
  SnakeForces forces;
  forces.gravity = BlackboardVec3("tunnel.gravity");
  forces.damping = BlackboardFloat("tunnel.damping");
  forces.windForce = BlackboardFloat("tunnel.windForce");
  forces.forceSpeed = BlackboardFloat("tunnel.forceSpeed");
  return forces;
}

Snake::Snake(vec3 anchor, vec3 direction, int32_t& randomCursor) : _anchor(anchor), _direction(direction) {
  _windAngle = DrawRandom(Random().uniform, randomCursor) * 4.0f - 2.0f;

  // Every particle starts at x = 2.5 rather than the anchor's x; the pin and the warm-up pull the
  // rope over to its anchor.
  _particles.resize(size_t(_count));
  for (int32_t i = 0; i < _count; ++i) {
    const float along = _spacing.y * float(i);
    const vec3 p = {2.5f, anchor.y + along * direction.y, anchor.z + along * direction.z};
    _particles[size_t(i)] = {p, p, {0.0f, 0.0f, 0.0f}};
  }

  // First and second neighbours on both sides; each pair is listed once from either end.
  for (int32_t j = 0; j < _count; ++j) {
    for (int32_t offset : {-1, 1}) {
      for (int32_t k : {1, 2}) {
        const int32_t n = j + k * offset;
        if (n < 0 || n >= _count) continue;
        const float rest = Length(_particles[size_t(n)].position - _particles[size_t(j)].position);
        _constraints.push_back({uint16_t(j), uint16_t(n), rest});
      }
    }
  }
}

void Snake::Update(float dt, const SnakeForces& forces) {
  float s, c;
  ScalarSinCos(_windAngle, &s, &c);
  const vec3 wind = {s * forces.windForce, 0.0f, c * forces.windForce};
  _windAngle += forces.forceSpeed * dt;

  const float keep = 1.0f - forces.damping;
  const float dt2 = dt * dt;
  for (SnakeParticle& p : _particles) {
    p.acceleration = forces.gravity + wind;
    const vec3 next = p.position + (p.position - p.previous) * keep + p.acceleration * dt2;
    p.previous = p.position;
    p.position = next;
  }

  for (int pass = 0; pass < 2; ++pass) {
    for (const SnakeConstraint& constraint : _constraints) {
      vec3& a = _particles[constraint.a].position;
      vec3& b = _particles[constraint.b].position;
      const vec3 delta = b - a;
      const float d = Length(delta);
      // Two particles on the same spot give no direction to push along; leave them for the
      // other constraints and the next update to separate.
      if (!(d > 1e-6f)) continue;
      const vec3 shift = delta * ((d - constraint.rest) / d) * 0.5f;
      a += shift;
      b -= shift;
    }
  }

  for (int32_t i = 0; i < _width && i < _count; ++i) _particles[size_t(i)].position = _anchor;
}

int32_t Snake::WriteLines(vec3* destination) const {
  const auto p = [&](int32_t i) { return _particles[size_t(i)].position; };
  int32_t n = 0;
  for (int32_t i = 0; i < _height; ++i) {
    destination[n++] = p(i * _width);
    destination[n++] = p((i + 1) * _width - 1);
  }
  for (int32_t j = 1; j < _height; ++j) {
    destination[n++] = p((j - 1) * _width);
    destination[n++] = p(j * _width);
    destination[n++] = p(j * _width - 1);
    destination[n++] = p((j + 1) * _width - 1);
  }
  return n;
}

}  // namespace kelv
