#pragma once
// The tunnel's geometry: the random walk its path follows, and the pieces rebuilt around the
// camera every frame — a stack of vertex rings around the path with the candidate rows the line
// builder joins them by, and strips of solid quads between neighbouring rings.
//
// Where rings sit and which of them carry strips depends only on the fine path and on `base`, the
// fine point at or behind the camera; the strip pattern is a function of the position along the
// path, so it stays put while the camera flies through it.

#include <cstdint>

#include "support/math.hpp"

namespace kelv {

constexpr int32_t WALK_STEPS = 10000;          // fine points of the path
constexpr int32_t COARSE_EVERY = 10;           // a coarse point after every tenth step
constexpr float WALK_STEP_Z = 50.0f;           // the walk's stride along z
constexpr int32_t TUNNEL_RINGS = 100;
constexpr int32_t MAX_RING_VERTICES = 16384;   // scratch room of one frame's rings
constexpr int32_t MAX_SEGMENTS = MAX_RING_VERTICES / TUNNEL_RINGS;  // 163 vertices per ring
constexpr int32_t CANDIDATE_ROW = 16;          // entries per candidate row (at most 8 are used)
constexpr int32_t MAX_TUNNEL_VERTICES = 65536; // line and face lists

// The walk from the origin: every step moves 50 along z and up to 20 either way in x and y, two
// uniform draws from the cursor per step. Fine point i is the walk before step i; coarse point k
// is the walk after step 10k (the same as fine point 10k + 1). Both splines get step 1.
void BuildRandomWalk(CardinalSpline& fine, CardinalSpline& coarse, int32_t& randomCursor);

// Vertices per ring, clamped to what one frame's ring storage holds: 1 .. MAX_SEGMENTS.
int32_t ClampSegments(int32_t segments);

// The fine point at or behind a camera at depth z, as a whole float (0 for a non-finite z).
float RingBase(float cameraZ);

// Fills TUNNEL_RINGS rings of `segments` vertices (clamped) around the fine points base - 2,
// base - 1, ... and their candidate rows (CANDIDATE_ROW entries each): the two ring neighbours,
// then the same and both neighbouring indices on the ring before and the ring after, then -1.
// ringVertices holds MAX_RING_VERTICES, rows MAX_RING_VERTICES * CANDIDATE_ROW. Returns the
// number of ring vertices.
int32_t BuildRings(const CardinalSpline& finePath, float base, int32_t segments, float radius, vec3* ringVertices,
                   int32_t* rows);

struct FaceStripParams {
  float ofsScale = 0.0f;  // where a strip starts around its ring
  float lenScale = 0.0f;  // how many quads it covers
  float rScale = 0.0f;    // which rings carry one ...
  float rProb = 0.0f;     // ... those whose fraction of z * rScale is at most rProb
};

// Whether the ring whose centre lies at depth z carries a strip.
bool RingHasStrip(float z, float rScale, float rProb);

// trunc(value) reduced into 0 .. segments - 1, also for negative or huge values (0 when not finite).
int32_t WrapIndex(float value, int32_t segments);

// Appends the face strips between ring i and ring i + 1 for i = 0 .. 98 as triangle-list vertices,
// whole quads only, at most `capacity` vertices. Returns the number written.
int32_t BuildFaceStrips(const CardinalSpline& finePath, float base, int32_t segments, const vec3* ringVertices,
                        const FaceStripParams& params, vec3* faces, int32_t capacity);

}  // namespace kelv
