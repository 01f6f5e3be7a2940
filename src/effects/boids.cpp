/*
 * Steers flocks of point masses and moves them one step at a time. Flock::Update hands each
 * attached behaviour a view of the flock's arrays, in order of attachment, then sums what they
 * wrote and integrates. A behaviour adds into the force array chosen by the position AddBehaviour
 * gave it, so attaching comes before stepping. Path following keeps a parameter per boid between
 * steps, while the terrain and spacing behaviours hold no state of their own and read their tuning
 * from the blackboard on each call.
 */
#include "effects/boids.hpp"

#include <algorithm>

#include "effects/blackboard_reads.hpp"
#include "effects/terrain.hpp"
#include "support/random.hpp"

namespace kelv {

// Atomic because flocks stepped in separate tasks may draw from it at once; the pairs one flock
// gets therefore depend on the draws of the others.
std::atomic<int32_t> g_spacingCursor{0};

// --- flock --------------------------------------------------------------------------------------

Flock::Flock(int32_t count, float maxSpeed, float maxForce, const CardinalSpline* path)
    : _count(std::max(count, 0)), _maxSpeed(maxSpeed), _maxForce(maxForce), _followPath(path) {
  // The initialiser list has already turned a negative count into zero. The path behaviour is
  // built there too, but it steers nothing until it is attached.
  const size_t n = size_t(_count);
  _positions.assign(n, vec3{0, 0, 0});
  _velocities.assign(n, vec3{0, 0, 0});
  _accelerations.assign(n, vec3{0, 0, 0});
  for (std::vector<vec3>& forces : _forces) forces.assign(n, vec3{0, 0, 0});
}

// The position is stored in the behaviour itself, so attaching it somewhere else later redirects
// its forces here as well. The flock does not own the pointer, which must stay valid for as long
// as the flock is updated.
bool Flock::AddBehaviour(FlockBehaviour* behaviour, float weight) {
  if (_behaviourCount >= MAX_FLOCK_BEHAVIOURS) return false;
  behaviour->_index = _behaviourCount;
  _behaviours[_behaviourCount++] = {behaviour, weight};
  return true;
}

bool Flock::SetWeight(const FlockBehaviour* behaviour, float weight) {
  for (int32_t i = 0; i < _behaviourCount; ++i) {
    if (_behaviours[i].behaviour == behaviour) {
      _behaviours[i].weight = weight;
      return true;
    }
  }
  return false;
}

float Flock::Weight(const FlockBehaviour* behaviour) const {
  for (int32_t i = 0; i < _behaviourCount; ++i) {
    if (_behaviours[i].behaviour == behaviour) return _behaviours[i].weight;
  }
  return 0.0f;
}

void Flock::Update(float dt) {
  if (_count == 0) return;
  vec3 sum = {0, 0, 0};
  for (const vec3& p : _positions) sum += p;
  // The centre is taken before the boids move, so after the step it lags their positions by one
  // update.
  _center = sum * (1.0f / float(_count));

  std::fill(_accelerations.begin(), _accelerations.end(), vec3{0, 0, 0});
  vec3* forces[MAX_FLOCK_BEHAVIOURS];
  for (int32_t k = 0; k < MAX_FLOCK_BEHAVIOURS; ++k) {
    // Behaviours add to their arrays instead of overwriting them, so without this the forces of
    // earlier steps would pile up.
    std::fill(_forces[k].begin(), _forces[k].end(), vec3{0, 0, 0});
    forces[k] = _forces[k].data();
  }
  for (int32_t b = 0; b < _behaviourCount; ++b) {
    const BehaviourContext ctx = {_count, _positions.data(), _velocities.data(), _accelerations.data(), forces,
                                  0, _count, _behaviours[b].weight, this};
    _behaviours[b].behaviour->Apply(ctx);
  }

  for (int32_t i = 0; i < _count; ++i) {
    vec3 a = forces[0][i];
    for (int32_t k = 1; k < MAX_FLOCK_BEHAVIOURS; ++k) a += forces[k][i];
    const float length = Length(a);
    // Shortens the force but keeps its direction: with a limit of 2, a length of 8 is scaled by
    // 0.25.
    if (length > _maxForce) a *= _maxForce / length;
    _accelerations[size_t(i)] = a;
    // Velocity goes first, so the position moves with the new velocity. Nothing here limits speed;
    // maxSpeed only shapes the velocity a behaviour asks for.
    _velocities[size_t(i)] += a * dt;
    _positions[size_t(i)] += _velocities[size_t(i)] * dt;
  }
}

// --- behaviours ---------------------------------------------------------------------------------

void FollowPathBehaviour::Apply(const BehaviourContext& ctx) {
  vec3* force = ctx.forces[_index];
  // A changed boid count restarts every boid at its nearest sample. A path of 10 points is
  // searched at about 100 parameters per boid.
  if (_params.size() != size_t(ctx.count)) {
    _params.assign(size_t(ctx.count), 0.0f);
    const float pointCount = _path != nullptr ? float(_path->_points.size()) : 0.0f;
    for (int32_t i = 0; i < ctx.count; ++i) {
      float best = 0.0f;
      float bestDistance = 0.0f;
      bool found = false;
      for (float t = 0.0f; t < pointCount; t += 0.1f) {
        const vec3 d = _path->Interpolate(t) - ctx.positions[i];
        const float distance = Dot(d, d);
        if (!found || distance < bestDistance) {  // strictly nearer: ties keep the earlier sample
          best = t;
          bestDistance = distance;
          found = true;
        }
      }
      _params[size_t(i)] = best;
    }
  }
  const float maxSpeed = ctx.flock->_maxSpeed;
  for (int32_t i = ctx.begin; i < ctx.end; ++i) {
    const vec3 p = _path != nullptr ? _path->Interpolate(_params[size_t(i)]) : ctx.positions[i];
    const vec3 desired = Normalize(p - ctx.positions[i]) * maxSpeed;
    force[i] += (desired - ctx.velocities[i]) * ctx.weight;
    // Advances per call, whatever dt is: 200 steps cover one unit of the parameter.
    _params[size_t(i)] += 0.005f;
  }
}

void TerrainClearanceBehaviour::Apply(const BehaviourContext& ctx) {
  vec3* force = ctx.forces[_index];
  const float clearance = BlackboardFloat("landscape.clearance");
  const float slowingDistance = BlackboardFloat("landscape.slowingDistance");
  const float maxSpeed = ctx.flock->_maxSpeed;
  for (int32_t i = ctx.begin; i < ctx.end; ++i) {
    const vec3 ahead = ctx.positions[i] + ctx.velocities[i];
    const vec3 target = {ahead.x, clearance + GroundHeight(ahead.x, ahead.z), ahead.z};
    // The distance to the target scales the speed: with maxSpeed 10 and a slowing distance of 20,
    // a target 5 away asks for 2.5.
    const float distance = Length(target - ctx.positions[i]);
    // Without a slowing distance there is nothing to slow down within: full speed.
    const float speed = slowingDistance > 0.0f ? std::min(maxSpeed, distance * maxSpeed / slowingDistance) : maxSpeed;
    const vec3 desired = Normalize(target - ctx.positions[i]) * speed;
    force[i] += (desired - ctx.velocities[i]) * ctx.weight;
  }
}

void SpacingBehaviour::Apply(const BehaviourContext& ctx) {
  if (ctx.count <= 0) return;
  vec3* force = ctx.forces[_index];
  const float spacing = BlackboardFloat("landscape.spacing");
  const float spacingForce = BlackboardFloat("landscape.spacingForce");
  const int32_t(&integers)[RANDOM_TABLE_SIZE + 1] = Random().integers;
  for (int32_t n = 0; n < ctx.count; ++n) {
    const int32_t a = DrawRandom(integers, g_spacingCursor) % ctx.count;
    const int32_t b = DrawRandom(integers, g_spacingCursor) % ctx.count;
    const float d = Length(ctx.positions[a] - ctx.positions[b]);
    if (d == 0.0f) continue;  // same place (or the same boid): no direction to push along
    // Half the correction goes to each boid. With d = 4, spacing 2 and spacingForce 1, k is 0.25
    // and each is pulled 1 toward the other; below the spacing k turns negative and pushes them
    // apart.
    const float k = (d - spacing) / d * spacingForce * 0.5f;
    const vec3 delta = (ctx.positions[b] - ctx.positions[a]) * k;
    force[a] += delta;
    force[b] -= delta;
  }
}

}  // namespace kelv
