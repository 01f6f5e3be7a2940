#pragma once
// Flocks of boids: point masses steered by weighted behaviours. A Flock keeps its boids in flat
// arrays; each attached behaviour writes a steering force per boid into an array of its own; the
// flock sums them, limits the sum to maxForce and integrates with a fixed step. One flock is
// touched by one task at a time, while the behaviours shared by several flocks must be safe to
// apply from several tasks at once.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "support/math.hpp"

namespace kelv {

constexpr int32_t MAX_FLOCK_BEHAVIOURS = 5;

class Flock;

// What a behaviour sees of a flock during one Apply.
struct BehaviourContext {
  int32_t count;
  const vec3* positions;
  const vec3* velocities;
  const vec3* accelerations;
  vec3* const* forces;  // MAX_FLOCK_BEHAVIOURS arrays of count forces
  int32_t begin;        // first boid
  int32_t end;          // one past the last boid
  float weight;
  const Flock* flock;
};

class FlockBehaviour {
 public:
  virtual ~FlockBehaviour() = default;
  virtual void Apply(const BehaviourContext& ctx) = 0;

  // The position at which it was last attached; selects the force array it writes. A behaviour
  // shared by several flocks must sit at the same position in each.
  int32_t _index = 0;
};

// Steers every boid toward its own point on a path, which moves 0.005 along the path parameter per
// step. The starting point is the nearest of the path's samples at steps of 0.1.
class FollowPathBehaviour : public FlockBehaviour {
 public:
  explicit FollowPathBehaviour(const CardinalSpline* path) : _path(path) {}
  void Apply(const BehaviourContext& ctx) override;

  const CardinalSpline* _path;
  std::vector<float> _params;  // one per boid, empty until the first Apply
};

// Steers every boid toward a height of "landscape.clearance" above the ground where it will be in
// one second, slowing down within "landscape.slowingDistance".
class TerrainClearanceBehaviour : public FlockBehaviour {
 public:
  void Apply(const BehaviourContext& ctx) override;
};

// Springs between random pairs of boids toward a rest distance of "landscape.spacing" with a
// strength of "landscape.spacingForce"; the weight is not applied.
class SpacingBehaviour : public FlockBehaviour {
 public:
  void Apply(const BehaviourContext& ctx) override;
};

// The cursor into the integers table that every SpacingBehaviour of the process draws pairs from.
extern std::atomic<int32_t> g_spacingCursor;

class Flock {
 public:
  Flock(int32_t count, float maxSpeed, float maxForce, const CardinalSpline* path);
  Flock(const Flock&) = delete;
  Flock& operator=(const Flock&) = delete;

  // Attaches at the next position (at most MAX_FLOCK_BEHAVIOURS; further ones are refused).
  bool AddBehaviour(FlockBehaviour* behaviour, float weight);
  // Overwrites the weight of an attached behaviour; false when it is not attached.
  bool SetWeight(const FlockBehaviour* behaviour, float weight);
  float Weight(const FlockBehaviour* behaviour) const;

  // One step of dt seconds.
  void Update(float dt);

  int32_t _count;
  std::vector<vec3> _positions;
  std::vector<vec3> _velocities;
  std::vector<vec3> _accelerations;
  std::vector<vec3> _forces[MAX_FLOCK_BEHAVIOURS];
  struct Attached {
    FlockBehaviour* behaviour;
    float weight;
  };
  Attached _behaviours[MAX_FLOCK_BEHAVIOURS] = {};
  int32_t _behaviourCount = 0;
  vec3 _center = {0, 0, 0};
  float _maxSpeed;
  float _maxForce;
  FollowPathBehaviour _followPath;
};

}  // namespace kelv
