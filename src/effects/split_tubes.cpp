#include "effects/split_tubes.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/blackboard_reads.hpp"
#include "engine/timer.hpp"
#include "support/random.hpp"

namespace kelv {

namespace {

SplitCursors splitCursors;

// (3 - 2x) x^2 of x = (value - from) / width, 0 before from and 1 after from + width.
float SmoothRamp(float value, float from, float width) {
  if (value <= from) return 0.0f;
  if (value >= from + width) return 1.0f;
  const float x = (value - from) / width;
  return (3.0f - 2.0f * x) * x * x;
}

// The point of the tube's path at parameter a. From 0.25 x (point count) on, every control point
// the spline reads is the last one; the spline's blend of four equal points can miss it by a
// rounding error, which would give the end of a tube a tangent of noise instead of none.
vec3 PathPoint(const Tube& tube, float a) {
  const std::vector<vec3>& points = tube.path._points;
  if (!points.empty() && a >= TUBE_PATH_STEP * float(points.size())) return points.back();
  return tube.path.Interpolate(a);
}

}  // namespace

SplitCursors& SplitRandomCursors() { return splitCursors; }
float DrawSplitUniform() { return DrawRandom(Random().uniform, splitCursors.uniform); }
float DrawSplitSpread() { return DrawRandom(Random().spread25, splitCursors.spread); }

void TubeSystem::GenerateTubes() {
  GenerateTubes(BlackboardFloat("split.speedMean"));
}

void TubeSystem::GenerateTubes(float speedMean) {
  _tubes.clear();
  _permanentVertices = 0;
  _tubes.resize(TUBE_COUNT);
  for (Tube& tube : _tubes) {
    const float u1 = DrawSplitUniform();
    const float u2 = DrawSplitUniform();
    const float s = DrawSplitSpread();
    tube.position = {u1 * 60.0f - 30.0f, 0.0f, u2 * 60.0f - 30.0f};
    tube.speed = (s + 1.0f) * speedMean;
  }

  // Round robin over the tubes, one point each, until the points are spent. The branch test draws
  // a number against a threshold that lies above every entry of the uniform table, so the draw
  // only keeps the sequence of numbers and the set stays at TUBE_COUNT tubes.
  int32_t points = 0;
  while (points < TUBE_PATH_POINTS) {
    for (Tube& tube : _tubes) {
      tube.path._points.push_back(tube.position);
      if (++points == TUBE_PATH_POINTS) break;
      DrawSplitUniform();
      const Matrix rotation = RotationRollPitchYaw(tube.pitch, tube.yaw, tube.roll);
      const vec3 dir = TransformCoord({0.0f, -1.0f, 0.0f}, rotation);
      tube.yaw += DrawSplitSpread() * _yawJitter.scale + _yawJitter.offset;
      tube.pitch += DrawSplitSpread() * _pitchJitter.scale + _pitchJitter.offset;
      tube.roll += DrawSplitSpread() * _rollJitter.scale + _rollJitter.offset;
      tube.position += dir * _step;
    }
  }

  for (Tube& tube : _tubes) {
    tube.path._step = TUBE_PATH_STEP;
    tube.tangent = Normalize(tube.path.Interpolate(TUBE_RING_STEP) - tube.path.Interpolate(0.0f));
    tube.normal = Perpendicular(tube.tangent);
    tube.binormal = Cross(tube.tangent, tube.normal);
    tube.normal = Cross(tube.binormal, tube.tangent);
    AddRing(0.0f, tube, tube.rings);
    _permanentVertices += ROTATION_SEGMENTS;
  }
}

// The frame is not renormalised: each ring scales the normal's length by the sine of the angle
// between the new tangent and the last normal, and the ring's radius follows that length.
void TubeSystem::AddRing(float a, Tube& tube, std::vector<MeshVertex>& out) const {
  const vec3 reference = tube.normal;
  const vec3 p = PathPoint(tube, a);
  const vec3 tangent = Normalize(PathPoint(tube, a + TUBE_RING_STEP) - p);
  tube.tangent = tangent;
  tube.binormal = Cross(tangent, reference);
  tube.normal = Cross(tube.binormal, tangent);

  const vec3 v = tube.binormal * tube.radius;
  const vec3 axis = Normalize(tangent);
  const vec3 unit = Normalize(v);
  const float axisDotV = Dot(axis, v), axisDotUnit = Dot(axis, unit);
  const vec3 axisCrossV = Cross(axis, v), axisCrossUnit = Cross(axis, unit);

  float angle = 0.0f;
  for (int32_t k = 0; k < ROTATION_SEGMENTS; ++k) {
    float s, c;
    ScalarSinCos(angle, &s, &c);
    // Rodrigues' rotation about the tangent.
    const vec3 offset = v * c + axisCrossV * s + axis * (axisDotV * (1.0f - c));
    const vec3 normal = unit * c + axisCrossUnit * s + axis * (axisDotUnit * (1.0f - c));
    out.push_back({p + offset, normal});
    angle += 0.31415927f;
  }
}

bool TubeSystem::PermanentRingFits(const Tube& tube) const {
  const int32_t tipReserve = ROTATION_SEGMENTS * int32_t(_tubes.size());
  const bool bufferHasRoom = _permanentVertices + ROTATION_SEGMENTS + tipReserve <= _vertexCapacity;
  // Permanent rings plus the tip ring must stay within the rings the shared index list covers.
  const bool indicesCover = int32_t(tube.rings.size()) / ROTATION_SEGMENTS + 2 <= TUBE_INDEX_RINGS;
  return bufferHasRoom && indicesCover;
}

void TubeSystem::GrowTubes(float t) {
  for (Tube& tube : _tubes) {
    const float g = t * tube.speed;
    if (!(g >= 0.0f)) break;  // also a speed that is not a number: such a tube never grows
    tube.active = true;
    // The ring index of g, kept within int range for absurd times.
    const int32_t d = int32_t(std::trunc(std::min(g * 20.0f, 1.0e9f)));
    if (d > tube.ringCount) {
      // A full mesh buffer stops the tube where it is: no new ring, and the tip stays put (on
      // the last ring, for a tube that has no tip yet) rather than stretching the last band.
      if (!PermanentRingFits(tube)) {
        if (tube.tipRing.empty()) AddRing(float(tube.ringCount) * TUBE_RING_STEP, tube, tube.tipRing);
        continue;
      }
      tube.ringCount = d;
      AddRing(float(d) * TUBE_RING_STEP, tube, tube.rings);
      _permanentVertices += ROTATION_SEGMENTS;
    }
    tube.tipRing.clear();
    AddRing(g, tube, tube.tipRing);
  }
}

void TubeSystem::UpdateTubeParticles(const UpdateState& state) {
  const float now = TicksToSeconds(state.localTime);
  const float dt = TicksToSeconds(state.delta);
  for (Tube& tube : _tubes) {
    if (!tube.active || int32_t(tube.particles.size()) >= MAX_TUBE_PARTICLES) continue;
    const float tip = now * tube.speed;
    for (TubeParticle& particle : tube.particles) {
      particle.s += particle.speed * dt;
      const float front = SmoothRamp(particle.s, tip - 5.0f, 5.0f);  // fades out behind the tip
      const float age = SmoothRamp(now - particle.birth, 0.0f, 5.0f);  // fades in when young
      particle.alpha = std::min(age, 1.0f - front);
    }
    if (now - tube.lastEmission > 0.2f) {
      const float s = DrawSplitSpread();
      tube.particles.push_back({0.0f, s * 0.25f + 0.5f, now, 0.0f});
      tube.lastEmission = now;
    }
  }
}

int32_t TubeSystem::WriteMesh(MeshVertex* out, int32_t capacity, TubeDraw* draws, int32_t maxDraws) const {
  int32_t written = 0, drawCount = 0;
  for (const Tube& tube : _tubes) {
    if (!tube.active) continue;
    const int32_t n = tube.VertexCount();
    if (n > capacity - written || drawCount == maxDraws) break;
    std::memcpy(out + written, tube.rings.data(), tube.rings.size() * sizeof(MeshVertex));
    std::memcpy(out + written + tube.rings.size(), tube.tipRing.data(), tube.tipRing.size() * sizeof(MeshVertex));
    const int32_t bands = std::min(n / ROTATION_SEGMENTS, TUBE_INDEX_RINGS) - 1;
    if (bands > 0) draws[drawCount++] = {written, bands * ROTATION_SEGMENTS * 6};
    written += n;
  }
  return drawCount;
}

int32_t TubeSystem::WriteParticles(ParticleVertex* out, int32_t capacity, const std::vector<vec4>& ambient) const {
  int32_t written = 0;
  for (const Tube& tube : _tubes) {
    for (const TubeParticle& particle : tube.particles) {
      if (written == capacity) return written;
      out[written++] = {PathPoint(tube, particle.s), particle.alpha};
    }
  }
  for (const vec4& p : ambient) {
    if (written == capacity) return written;
    out[written++] = {{p.x, p.y, p.z}, p.w};
  }
  return written;
}

std::vector<uint32_t> CreateCylinderIndices(int32_t segments, int32_t rings, bool reverseWinding) {
  std::vector<uint32_t> indices;
  if (segments <= 0 || rings < 2) return indices;
  indices.reserve(size_t(rings - 1) * size_t(segments) * 6);
  for (int32_t r = 0; r + 1 < rings; ++r) {
    const uint32_t ring = uint32_t(r * segments), next = uint32_t((r + 1) * segments);
    for (int32_t i = 0; i < segments; ++i) {
      const uint32_t i1 = uint32_t((i + 1) % segments);
      const uint32_t a = next + uint32_t(i), b = ring + uint32_t(i), c = ring + i1, d = next + i1;
      if (reverseWinding) {
        indices.insert(indices.end(), {a, c, b, a, d, c});
      } else {
        indices.insert(indices.end(), {a, b, c, a, c, d});
      }
    }
  }
  return indices;
}

std::vector<vec4> CreateAmbientParticles() {
  std::vector<vec4> particles;
  particles.reserve(AMBIENT_PARTICLES);
  for (int32_t i = 0; i < AMBIENT_PARTICLES; ++i) {
    const float u1 = DrawSplitUniform();
    const float u2 = DrawSplitUniform();
    const float u3 = DrawSplitUniform();
    const float u4 = DrawSplitUniform();
    particles.push_back({u4 * 600.0f - 300.0f, u3 * 600.0f - 300.0f, u2 * 600.0f - 300.0f, u1});
  }
  return particles;
}

float SplitOrbitRadius(const SplitCameraParams& params, float t) {
  // Without a time to change over, the orbit is at its end radius from the start.
  const float a = params.rotTime > 0.0f ? SmoothRamp(t / params.rotTime, 0.0f, 1.0f) : 1.0f;
  return params.startRadius * (1.0f - a) + params.endRadius * a;
}

CameraPose SplitCameraPose(const SplitCameraParams& params, float t) {
  CameraPose pose;
  const float radius = SplitOrbitRadius(params, t);
  pose.pos.y = params.offsetY - params.speedY * t;
  pose.pos.x = std::sin(params.rotSpeed * t) * radius;
  pose.pos.z = std::cos(params.rotSpeed * t) * radius;
  pose.target = {0.0f, params.targetJitter * std::sin(params.targetJitterSpeed * t) + pose.pos.y, 0.0f};
  return pose;
}

}  // namespace kelv
