#pragma once
// The tubes of the split effect: twenty paths generated once, at start-up, by random walks that
// head downward from a square around the origin, and the meshes that grow along them a ring at a
// time. A ring is 20 vertices around the path; the frame (tangent, binormal, normal) is carried
// from ring to ring, so the mesh is only ever appended to and uploaded, never rebuilt. Small
// particles crawl along each tube behind its growing tip.
//
//   TubeSystem tubes;
//   tubes.GenerateTubes();          // once
//   tubes.UpdateTubeParticles(s);   // every frame, then
//   tubes.GrowTubes(localSeconds);
//   tubes.WriteMesh(...); tubes.WriteParticles(...);

#include <cstdint>
#include <vector>

#include "engine/base_effect.hpp"
#include "support/math.hpp"

namespace kelv {

constexpr int32_t ROTATION_SEGMENTS = 20;        // vertices per ring
constexpr int32_t TUBE_COUNT = 20;
constexpr int32_t TUBE_PATH_POINTS = 32768;      // path points over all tubes together
constexpr float TUBE_PATH_STEP = 0.25f;          // spline parameter between two path points
constexpr float TUBE_RING_STEP = 0.05f;          // spline parameter between two permanent rings
constexpr int32_t TUBE_INDEX_RINGS = 100000;     // rings per tube the shared index list covers
constexpr int32_t MAX_TUBE_VERTICES = 10 * 1024 * 1024;    // what the mesh buffer holds
constexpr int32_t MAX_PARTICLE_VERTICES = 1024 * 1024 * 6;  // what the particle buffer holds
constexpr int32_t MAX_TUBE_PARTICLES = 10001;    // a tube that holds more than 10000 stops changing
constexpr int32_t AMBIENT_PARTICLES = 1024;

// The process-wide cursors of the split effect into the uniform and spread25 tables. Every Split
// draws from them, so a second instance gets different tubes than the first.
struct SplitCursors {
  int32_t uniform = 0;
  int32_t spread = 0;
};
SplitCursors& SplitRandomCursors();
float DrawSplitUniform();
float DrawSplitSpread();

struct MeshVertex {
  vec3 pos;
  vec3 normal;
};
static_assert(sizeof(MeshVertex) == 24);

// Position and alpha of one particle sprite, as the particle shader reads it.
struct ParticleVertex {
  vec3 pos;
  float alpha;
};
static_assert(sizeof(ParticleVertex) == 16);

struct TubeParticle {
  float s;      // path parameter
  float speed;  // path parameter per second
  float birth;  // local time of emission, seconds
  float alpha;
};

struct Tube {
  vec3 position = {0, 0, 0};  // head of the path while it is generated
  float speed = 0.0f;         // path parameter per second
  float radius = 1.0f;
  float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
  int32_t ringCount = 0;  // index of the last permanent ring
  bool active = false;    // set once the tube starts growing
  CardinalSpline path;    // over the path points, TUBE_PATH_STEP apart
  std::vector<MeshVertex> rings;  // the permanent rings
  std::vector<MeshVertex> tipRing;  // rebuilt every frame at the tip
  vec3 tangent = {0, 0, 0}, binormal = {0, 0, 0}, normal = {0, 0, 0};
  float lastEmission = 0.0f;
  std::vector<TubeParticle> particles;

  int32_t VertexCount() const { return int32_t(rings.size() + tipRing.size()); }
};

// One tube's draw: its vertices start at firstVertex; indexCount indices of the shared list.
struct TubeDraw {
  int32_t firstVertex = 0;
  int32_t indexCount = 0;
};

// Yaw, pitch or roll change per path point: angle += spread x scale + offset.
struct AngleJitter {
  float scale = 1.0f;
  float offset = 0.0f;
};

class TubeSystem {
 public:
  float _step = 5.0f;  // distance a path advances per point
  AngleJitter _yawJitter, _pitchJitter, _rollJitter;
  float _branchThreshold = 1.0f;
  std::vector<Tube> _tubes;
  // Vertices the mesh may grow to (permanent rings plus one tip ring per tube).
  int32_t _vertexCapacity = MAX_TUBE_VERTICES;

  // Reads "split.speedMean" and generates.
  void GenerateTubes();
  void GenerateTubes(float speedMean);
  // Appends the ring at path parameter a, carrying the tube's frame on.
  void AddRing(float a, Tube& tube, std::vector<MeshVertex>& out) const;
  // t: local time in seconds.
  void GrowTubes(float t);
  void UpdateTubeParticles(const UpdateState& state);

  // Permanent rings of every tube, in vertices.
  int32_t PermanentVertexCount() const { return _permanentVertices; }
  // Copies every active tube's permanent rings then its tip ring into out (at most capacity
  // vertices) and fills one draw per active tube with at least two rings (at most maxDraws).
  // Returns the number of draws.
  int32_t WriteMesh(MeshVertex* out, int32_t capacity, TubeDraw* draws, int32_t maxDraws) const;
  // Every tube particle at its place on the path, then the ambient particles; at most capacity.
  // Returns the number written.
  int32_t WriteParticles(ParticleVertex* out, int32_t capacity, const std::vector<vec4>& ambient) const;

 private:
  bool PermanentRingFits(const Tube& tube) const;
  int32_t _permanentVertices = 0;
};

// 32-bit indices of `rings` rings of `segments` vertices each, stored one after the other: two
// triangles per segment between each ring and the next. reverseWinding flips every triangle.
std::vector<uint32_t> CreateCylinderIndices(int32_t segments, int32_t rings, bool reverseWinding);

// The 1024 ambient particles: points in the cube [-300, 300]^3 with an alpha in [0, 1].
std::vector<vec4> CreateAmbientParticles();

// The split camera's orbit: circling the tubes and descending with their tips.
struct SplitCameraParams {
  float offsetY = 0.0f;         // height at time 0
  float speedY = 0.0f;          // descent per second
  float rotTime = 0.0f;         // seconds over which the orbit radius changes
  float startRadius = 0.0f;
  float endRadius = 0.0f;
  float rotSpeed = 0.0f;        // orbit angle per second, radians
  float targetJitter = 0.0f;    // amplitude of the look-at height sway
  float targetJitterSpeed = 0.0f;
};
struct CameraPose {
  vec3 pos;
  vec3 target;
};
// The orbit radius at local time t.
float SplitOrbitRadius(const SplitCameraParams& params, float t);
CameraPose SplitCameraPose(const SplitCameraParams& params, float t);

}  // namespace kelv
