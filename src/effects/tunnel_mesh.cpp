/*
 * Lays out the tunnel's path and rebuilds its wall as plain arrays, without touching the GPU.
 * BuildRandomWalk has to run first, since the ring and strip builders interpolate the fine spline
 * it fills. RingBase then turns the camera's depth into a base, BuildRings places vertices from
 * it, and BuildFaceStrips joins those vertices into triangles. Both builders need the same spline,
 * base and segment count, because the strips index the ring array directly.
 */
#include "effects/tunnel_mesh.hpp"

#include <algorithm>
#include <cmath>

#include "support/random.hpp"

namespace kelv {

void BuildRandomWalk(CardinalSpline& fine, CardinalSpline& coarse, int32_t& randomCursor) {
  fine._points.clear();
  coarse._points.clear();
  fine._points.reserve(WALK_STEPS);
  coarse._points.reserve(WALK_STEPS / COARSE_EVERY);
  fine._step = 1.0f;
  coarse._step = 1.0f;

  const float* uniform = Random().uniform;
  vec3 p = {0.0f, 0.0f, 0.0f};
  for (int32_t i = 0; i < WALK_STEPS; ++i) {
    const float a = uniform[randomCursor];
    randomCursor = NextRandomCursor(randomCursor);
    const float b = uniform[randomCursor];
    randomCursor = NextRandomCursor(randomCursor);
    fine._points.push_back(p);
    // The stride is constant, so fine point i lies at z = 50 * i; RingBase depends on this to get
    // from a depth back to an index.
    p.z += WALK_STEP_Z;
    p.x += a * 40.0f - 20.0f;
    p.y += b * 40.0f - 20.0f;
    if (i % COARSE_EVERY == 0) coarse._points.push_back(p);
  }
}

int32_t ClampSegments(int32_t segments) { return std::clamp(segments, 1, MAX_SEGMENTS); }

float RingBase(float cameraZ) {
  // Left to right in single precision: z * 0.02 * 0.02 * 50 is z / 50 up to rounding, the index of
  // the fine point the camera has passed. Kept far inside the int range the spline converts to.
  float index = cameraZ * 0.02f;
  index = index * 0.02f;
  index = index * 50.0f;
  // Tested before the clamp, which would let a NaN through. For z = 1234 the index is 24.68, the
  // base 24, and the rings sit at fine points 22 to 121.
  if (!std::isfinite(index)) return 0.0f;
  return std::trunc(std::clamp(index, -1.0e7f, 1.0e7f));
}

int32_t BuildRings(const CardinalSpline& finePath, float base, int32_t segments, float radius, vec3* ringVertices,
                   int32_t* rows) {
  const int32_t s = ClampSegments(segments);
  const float step = TWO_PI / float(s);
  for (int32_t f = 0; f < TUNNEL_RINGS; ++f) {
    const vec3 centre = finePath.Interpolate(float(f) + base - 2.0f);
    float angle = 0.0f;
    for (int32_t k = 0; k < s; ++k) {
      const int32_t v = f * s + k;
      ringVertices[v] = {centre.x + std::cos(angle) * radius, centre.y + std::sin(angle) * radius, centre.z};
      angle += step;

      const int32_t before = (k + s - 1) % s;
      const int32_t after = (k + 1) % s;
      // With s = 8, vertex 8 (ring 1, k = 0) gets 15, 9, then 0, 7, 1 and 16, 23, 17. The first
      // and last rings lack one side and stop after five entries.
      int32_t* row = rows + v * CANDIDATE_ROW;
      int32_t n = 0;
      row[n++] = f * s + before;
      row[n++] = f * s + after;
      for (int32_t other : {f - 1, f + 1}) {
        if (other < 0 || other >= TUNNEL_RINGS) continue;
        row[n++] = other * s + k;
        row[n++] = other * s + before;
        row[n++] = other * s + after;
      }
      row[n] = -1;
    }
  }
  return TUNNEL_RINGS * s;
}

bool RingHasStrip(float z, float rScale, float rProb) {
  const float q = z * rScale;
  return rProb >= q - std::floor(q);
}

int32_t WrapIndex(float value, int32_t segments) {
  if (!std::isfinite(value) || segments <= 0) return 0;
  // Truncated as the product stands, then reduced without ever converting a value that might not
  // fit an int: fmod of a whole double is exact.
  double r = std::fmod(std::trunc(double(value)), double(segments));
  // fmod keeps the sign of the value: -7.9 with 5 segments truncates to -7, leaves -2 and becomes
  // 3.
  if (r < 0.0) r += double(segments);
  return std::min(int32_t(r), segments - 1);
}

int32_t BuildFaceStrips(const CardinalSpline& finePath, float base, int32_t segments, const vec3* ringVertices,
                        const FaceStripParams& params, vec3* faces, int32_t capacity) {
  const int32_t s = ClampSegments(segments);
  const auto at = [&](int32_t ring, int32_t index) { return ringVertices[ring * s + index]; };
  int32_t written = 0;
  for (int32_t i = 0; i < TUNNEL_RINGS - 1; ++i) {
    const float z = finePath.Interpolate(float(i) + base - 2.0f).z;
    if (!RingHasStrip(z, params.rScale, params.rProb)) continue;
    const int32_t start = WrapIndex(z * params.ofsScale, s);
    // At most s - 1 quads, so a strip never closes its ring; a length that is a multiple of s
    // wraps to 0 and draws nothing.
    const int32_t quads = WrapIndex(z * params.lenScale, s);
    for (int32_t m = 0; m < quads; ++m) {
      // Leaves the whole function, so a full list loses the strips of the later rings.
      if (capacity - written < 6) return written;
      const int32_t k = (start + m) % s;
      const int32_t next = (k + 1) % s;
      faces[written++] = at(i + 1, k);
      faces[written++] = at(i, k);
      faces[written++] = at(i + 1, next);
      faces[written++] = at(i + 1, next);
      faces[written++] = at(i, k);
      faces[written++] = at(i, next);
    }
  }
  return written;
}

}  // namespace kelv
