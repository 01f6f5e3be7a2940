// Terrain chunk streaming: key ranges, the cache's reuse and stale entries, frustum clipping, and
// whole frames of StreamChunks into plain memory (the buffers' bounds included).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "core/scratch.hpp"
#include "effects/terrain.hpp"
#include "support/scheduler.hpp"

namespace kelv {
namespace {

// Both the plain tests and the fixture call this, so a test works when it runs alone or in any
// order. The comma expression runs InitNoise and then yields true, which gives the static
// something to hold. The language runs that initializer on the first call and skips it on later
// ones.
void InitNoiseOnce() {
  static const bool done = (InitNoise(), true);
  (void)done;
}

TEST(ChunkKeyRange, FloorsTheMinimumAndCeilsTheMaximumInKeysOf160) {
  struct Case {
    float minX, maxX;
    int64_t xMin, xMax;
  };
  // Each case is fed to x and z alike, so one row checks both axes. Worked through for the last
  // row: 159 / 160 = 0.99 floors to 0, and 161 / 160 = 1.006 rounds up to 2. The maximum is
  // therefore an exclusive-looking upper key, equal to the minimum when both coordinates sit on
  // the same multiple.
  const Case cases[] = {
      {-1.0f, 1.0f, -1, 1},       // negative coordinates floor toward minus infinity
      {-160.0f, 320.0f, -1, 2},   // exact multiples stay themselves
      {0.0f, 0.0f, 0, 0},
      {-161.0f, 321.0f, -2, 3},
      {159.0f, 161.0f, 0, 2},
  };
  for (const Case& c : cases) {
    const ChunkKeyRange range = KeyRangeOf(c.minX, c.maxX, c.minX, c.maxX);
    EXPECT_EQ(range.xMin, c.xMin) << c.minX;
    EXPECT_EQ(range.xMax, c.xMax) << c.maxX;
    EXPECT_EQ(range.zMin, c.xMin) << c.minX;
    EXPECT_EQ(range.zMax, c.xMax) << c.maxX;
  }
  // Coordinates far beyond any key stay finite integers.
  const ChunkKeyRange huge = KeyRangeOf(-1e38f, 1e38f, -1e38f, 1e38f);
  // Just the signs are checked, because 1e38 / 160 does not fit in an int64_t and the exact limit
  // is left to KeyRangeOf.
  EXPECT_LT(huge.xMin, 0);
  EXPECT_GT(huge.xMax, 0);
}

TEST(ChunkCache, ReusesTheLeastRecentlyUsedRecordLowestNumberOnTies) {
  auto cache = std::make_unique<ChunkCache>();
  // Record i gets last-used frame 10 + i, so the smallest stamp after filling is 10. The value 3
  // set on three records below is then older than all the rest.
  for (int32_t i = 0; i < CHUNK_CACHE_SIZE; ++i) cache->Allocate(float(i) * CHUNK_SIZE, 0.0f, 10 + i);
  EXPECT_EQ(cache->Used(), CHUNK_CACHE_SIZE);
  // Records 700, 5 and 1500 share the smallest last-used frame.
  for (int32_t r : {700, 5, 1500}) cache->Record(r).lastUsed = 3;
  // The three records tie at 3, so the number decides and 5 wins although 700 was stamped first.
  // Allocate stamps the record with frame 5000, which takes it out of the tie and lets the next
  // two calls reach 700 and then 1500.
  Chunk* first = cache->Allocate(0.0f, 160.0f, 5000);
  EXPECT_EQ(first, &cache->Record(5));
  EXPECT_EQ(first->keyX, 0.0f);
  EXPECT_EQ(first->keyZ, 160.0f);
  // The sort point is the middle of the chunk, half of 160 past the key on each axis: 0 + 80 and
  // 160 + 80.
  EXPECT_EQ(first->sortPoint.x, 80.0f);
  EXPECT_EQ(first->sortPoint.z, 240.0f);
  EXPECT_EQ(first->lastUsed, 5000);
  EXPECT_EQ(cache->Allocate(0.0f, 320.0f, 5000), &cache->Record(700));
  EXPECT_EQ(cache->Allocate(0.0f, 480.0f, 5000), &cache->Record(1500));
}

TEST(ChunkCache, LookingUpAnEvictedKeyRemovesTheStaleEntry) {
  auto cache = std::make_unique<ChunkCache>();
  for (int32_t i = 0; i < CHUNK_CACHE_SIZE; ++i) cache->Allocate(float(i) * CHUNK_SIZE, 0.0f, 1);
  cache->Record(0).lastUsed = 0;  // key (0, 0) is the oldest
  // A hit stamps the record with the frame passed in. Passing 0 keeps record 0 the oldest; a frame
  // above 1 would make Allocate below evict a different record.
  EXPECT_EQ(cache->Lookup(0.0f, 0.0f, 0), &cache->Record(0));
  cache->Allocate(-160.0f, -160.0f, 2);  // takes record 0 for another key
  // Taken after the eviction, so the count still includes the entry for (0, 0), which now points
  // at a record holding another key. The lookup has to compare the record's key with the one asked
  // for, report a miss and drop that entry, which lowers the count by one.
  const size_t entries = cache->MapEntries();
  EXPECT_EQ(cache->Lookup(0.0f, 0.0f, 3), nullptr);
  EXPECT_EQ(cache->MapEntries(), entries - 1);
  EXPECT_EQ(cache->Lookup(-160.0f, -160.0f, 3), &cache->Record(0));
  EXPECT_EQ(cache->Record(0).lastUsed, 3);
  EXPECT_EQ(cache->Lookup(480.0f, 480.0f, 3), nullptr);  // never seen
}

// Shoelace formula in the xz plane; y is ignored. Each edge of the 2 by 2 square contributes -2,
// the sum is -8, and half its absolute value is 4, so the winding does not matter. With n = 0 the
// loop body, and with it the modulo by n, does not run and the area is 0.
float Area(const vec3* v, int32_t n) {
  float twice = 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const vec3 a = v[i], b = v[(i + 1) % n];
    twice += a.x * b.z - b.x * a.z;
  }
  return std::fabs(twice) * 0.5f;
}

TEST(ClipPolygon, KeepsThePartInsideAPlane) {
  const vec3 square[4] = {{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};
  struct Case {
    Plane plane;
    int32_t vertices;
    float area;
  };
  // A point is inside when Dot(n, p) + d is not negative. For the kept corner the plane means x +
  // z >= 1: it cuts the edges at (0, 1) and (1, 0), which leaves a triangle with legs of 1 and
  // area 0.5. The flipped plane keeps the other 4 - 0.5 = 3.5.
  const Case cases[] = {
      {{{1, 0, 0}, 2.0f}, 4, 4.0f},     // wholly inside: unchanged
      {{{1, 0, 0}, -2.0f}, 0, 0.0f},    // wholly outside: nothing
      {{{1, 0, 0}, 0.0f}, 4, 2.0f},     // halved
      {{{1, 0, 0}, -1.0f}, 0, 0.0f},    // one edge on the plane, the rest outside: nothing
      {{{1, 0, 0}, 1.0f}, 4, 4.0f},     // one edge on the plane, the rest inside: unchanged
      {{{0.7071068f, 0, 0.7071068f}, 0.0f}, 3, 2.0f},           // diagonal through two corners
      {{{0.7071068f, 0, 0.7071068f}, -0.7071068f}, 3, 0.5f},    // one corner kept: a triangle
      {{{-0.7071068f, 0, -0.7071068f}, 0.7071068f}, 5, 3.5f},   // one corner cut off: a pentagon
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    // Clipping a convex polygon by one plane adds at most one vertex, so four corners give at most
    // five and eight places are enough.
    vec3 out[8];
    const int32_t n = ClipPolygon(square, 4, c.plane, out);
    EXPECT_EQ(n, c.vertices) << k;
    EXPECT_NEAR(Area(out, n), c.area, 1e-4f) << k;
    // The small tolerance is needed because cut points are computed in float and the diagonal
    // normals are rounded.
    for (int32_t i = 0; i < n; ++i) EXPECT_GE(Dot(c.plane.n, out[i]) + c.plane.d, -1e-4f) << k;
  }
}

// Update runs last because it has to see the position, direction and far plane set above. A test
// that changes a field afterwards must call it again, as the one with the upward camera does.
Camera MakeCamera(vec3 pos, vec3 dir, float farPlane = 2000.0f) {
  Camera camera;
  camera._pos = pos;
  camera._dir = dir;
  camera._farPlane = farPlane;
  camera.Update(0.0f);
  return camera;
}

TEST(FrustumPlanes, AGroundSquareClipsToTheViewWedge) {
  const Camera camera = MakeCamera({0, 100, 0}, Normalize({0, -0.3f, 1}));
  Plane planes[6];
  FrustumPlanes(Multiply(camera._view, camera._proj), planes);
  // One point lies inside all six planes, and the other two each fail one known plane. The point
  // at z = 2500 is about 2394 along the tilted view direction, past the far plane at 2000. This
  // fixes the order of the array: near at index 4, far at index 5.
  const vec3 ahead = {0, 90, 100}, behind = {0, 100, -10}, beyond = {0, 100, 2500};
  for (const Plane& p : planes) {
    // With unit normals, Dot(n, p) + d is a distance in world units, which is what gives the
    // tolerance of 0.01 further down a meaning.
    EXPECT_NEAR(Length(p.n), 1.0f, 1e-5f);
    EXPECT_GT(Dot(p.n, ahead) + p.d, 0.0f);
  }
  EXPECT_LT(Dot(planes[4].n, behind) + planes[4].d, 0.0f);  // near
  EXPECT_LT(Dot(planes[5].n, beyond) + planes[5].d, 0.0f);  // far

  // Two buffers take turns, since each clip reads one polygon while writing the next. The square
  // lies 50 below the camera and reaches far beyond the view sideways and behind.
  vec3 polygon[2][16] = {{{-4000, 50, 4000}, {4000, 50, 4000}, {4000, 50, -4000}, {-4000, 50, -4000}}};
  int32_t n = 4, current = 0;
  for (const Plane& p : planes) {
    n = ClipPolygon(polygon[current], n, p, polygon[1 - current]);
    current = 1 - current;
    ASSERT_GT(n, 0);
    // Four corners plus at most one new vertex for each of six planes gives 10, well within the 16
    // places of a buffer.
    ASSERT_LE(n, 10);
  }
  for (int32_t i = 0; i < n; ++i) {
    for (const Plane& p : planes) EXPECT_GT(Dot(p.n, polygon[current][i]) + p.d, -0.01f);
    EXPECT_GT(polygon[current][i].z, 0.0f);  // all in front of the camera
  }
}

TEST(TerrainIndices, TwoTrianglesPerCellInEveryChunkSlot) {
  const std::vector<uint32_t> lower = BuildLowerIndices();
  const std::vector<uint32_t> upper = BuildUpperIndices();
  // 750 slots times 32 * 32 cells times 6 indices is 4608000; the upper grid has 16 * 16 cells, so
  // 750 * 256 * 6 = 1152000.
  ASSERT_EQ(lower.size(), 4608000u);
  ASSERT_EQ(upper.size(), 1152000u);
  // A grid 32 cells wide has 33 vertices per row, so vertex 33 lies one row past vertex 0. The two
  // triangles share the edge from 1 to 33. The upper grid follows the same pattern with rows of
  // 17.
  const uint32_t firstLower[6] = {0, 33, 1, 1, 33, 34};
  const uint32_t firstUpper[6] = {0, 17, 1, 1, 17, 18};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(lower[size_t(i)], firstLower[i]);
    EXPECT_EQ(upper[size_t(i)], firstUpper[i]);
    // The last cell of the last slot: v = 1089 * 749 + 33 * 31 + 31.
    EXPECT_EQ(lower[lower.size() - 6 + size_t(i)], firstLower[i] + 1089u * 749u + 33u * 31u + 31u);
    EXPECT_EQ(upper[upper.size() - 6 + size_t(i)], firstUpper[i] + 289u * 749u + 17u * 15u + 15u);
  }
  // The largest index must be the last vertex of the last slot: 34 + 1089 * 749 + 33 * 31 + 31 =
  // 1089 * 750 - 1. Anything larger would make a draw read past the vertex buffer.
  EXPECT_EQ(*std::max_element(lower.begin(), lower.end()), uint32_t(MAX_CHUNKS * Chunk::LOWER_VERTS - 1));
  EXPECT_EQ(*std::max_element(upper.begin(), upper.end()), uint32_t(MAX_CHUNKS * Chunk::UPPER_VERTS - 1));
}

TEST(GenerateChunk, GridStartsOneStepBeforeTheKeyInZ) {
  InitNoiseOnce();
  auto chunk = std::make_unique<Chunk>();
  chunk->keyX = -160.0f;
  chunk->keyZ = 320.0f;
  GenerateChunk(*chunk);
  const vec3 first = chunk->positions[0];
  EXPECT_EQ(first.x, -160.0f);
  // One grid step of 5 before the key: 320 - 5 = 315. The last vertex is 32 steps further on both
  // axes, at -160 + 160 = 0 and 315 + 160 = 475.
  EXPECT_EQ(first.z, 315.0f);
  EXPECT_EQ(first.y, TerrainHeight(-160.0f, 315.0f));
  const vec3 last = chunk->positions[1088];
  EXPECT_EQ(last.x, 0.0f);
  EXPECT_EQ(last.z, 475.0f);
  // The lower surface has half the height of the full grid at the same vertex.
  EXPECT_EQ(chunk->lower[40].y, chunk->positions[40].y * 0.5f);
  // The upper surface takes every second vertex in both directions, so its row 3, column 5 is row
  // 6, column 10 of the full grid.
  EXPECT_EQ(chunk->upper[17 * 3 + 5].x, chunk->positions[33 * 6 + 10].x);
  EXPECT_EQ(chunk->upper[17 * 3 + 5].y, chunk->positions[33 * 6 + 10].y);
  // The ground is the higher of the two surfaces: the full height where it is positive, the halved
  // one where it is negative.
  EXPECT_EQ(GroundHeight(10, 10), std::max(TerrainHeight(10, 10), TerrainHeight(10, 10) * 0.5f));
}

// Plain memory in place of the vertex buffers, with a guard band after each.
class MemoryTarget : public TerrainBufferTarget {
 public:
  // Counted in vertices, not bytes. An overrun of up to this many vertices lands in the band and
  // is reported by GuardsIntact instead of corrupting the heap.
  static constexpr size_t GUARD = 4096;
  MemoryTarget()
      : lower(size_t(MAX_CHUNKS) * Chunk::LOWER_VERTS + GUARD, SENTINEL),
        upper(size_t(MAX_CHUNKS) * Chunk::UPPER_VERTS + GUARD, SENTINEL),
        particles(size_t(PARTICLE_VERTICES) + GUARD, SENTINEL) {}
  bool Map(TerrainBuffers* buffers) override {
    ++maps;
    *buffers = {lower.data(), upper.data(), particles.data()};
    return true;
  }
  void Unmap() override { ++unmaps; }
  bool GuardsIntact() const {
    // Comparing x exactly is enough, because the band was filled by copying SENTINEL and nothing
    // has computed with it since.
    auto intact = [](const std::vector<vec3>& v, size_t from) {
      return std::all_of(v.begin() + long(from), v.end(), [](vec3 p) { return p.x == SENTINEL.x; });
    };
    return intact(lower, size_t(MAX_CHUNKS) * Chunk::LOWER_VERTS) &&
           intact(upper, size_t(MAX_CHUNKS) * Chunk::UPPER_VERTS) && intact(particles, size_t(PARTICLE_VERTICES));
  }
  static constexpr vec3 SENTINEL = {-12345.0f, 0, 0};
  std::vector<vec3> lower, upper, particles;
  int maps = 0, unmaps = 0;
};

class TerrainStreaming : public ::testing::Test {
 protected:
  void SetUp() override {
    InitNoiseOnce();
    ScratchInit();
  }
  void TearDown() override { ScratchReset(); }

  // Every drawn slot holds the chunk its key generates, far to near.
  static void ExpectSlotsFarToNear(const TerrainStream& stream, const MemoryTarget& target, vec3 cameraPos) {
    auto chunk = std::make_unique<Chunk>();
    float previous = INFINITY;
    for (int32_t m = 0; m < stream._drawnChunks; ++m) {
      const vec3* lower = target.lower.data() + size_t(m) * Chunk::LOWER_VERTS;
      // The key is recovered from the slot's first vertex. The grid starts at the key in x and one
      // step before it in z, hence the step added back on the next line.
      chunk->keyX = lower[0].x;
      chunk->keyZ = lower[0].z + CHUNK_GRID_STEP;
      GenerateChunk(*chunk);
      // A bitwise comparison works because generating the same key again repeats the same float
      // operations.
      ASSERT_EQ(std::memcmp(lower, chunk->lower, sizeof(chunk->lower)), 0) << m;
      ASSERT_EQ(std::memcmp(target.upper.data() + size_t(m) * Chunk::UPPER_VERTS, chunk->upper, sizeof(chunk->upper)), 0);
      // The particle buffer holds the same vertices as the upper surface, in the same slots.
      ASSERT_EQ(std::memcmp(target.particles.data() + size_t(m) * Chunk::UPPER_VERTS, chunk->upper,
                            sizeof(chunk->upper)), 0);
      // Squared distance from the camera to the chunk's middle at height 0. It may stay equal from
      // slot to slot but must not grow; starting from infinity lets the first slot pass.
      const vec3 d = vec3{chunk->keyX + 80.0f, 0, chunk->keyZ + 80.0f} - cameraPos;
      ASSERT_LE(Dot(d, d), previous) << m;
      previous = Dot(d, d);
    }
  }
};

TEST_F(TerrainStreaming, AFrameSelectsGeneratesSortsAndCopiesTheVisibleChunks) {
  auto stream = std::make_unique<TerrainStream>();
  auto target = std::make_unique<MemoryTarget>();
  const Camera camera = MakeCamera({30, 60, -40}, Normalize({0.2f, -0.2f, 1}));
  stream->StreamChunks(camera, *target);
  EXPECT_EQ(target->maps, 1);
  EXPECT_EQ(target->unmaps, 1);
  const int32_t n = stream->_drawnChunks;
  ASSERT_GT(n, 10);
  ASSERT_LE(n, MAX_CHUNKS);
  // 32 * 32 cells * 6 indices = 6144 per chunk, 16 * 16 * 6 = 1536 for the upper surface, and 17 *
  // 17 = 289 particles.
  EXPECT_EQ(stream->_lowerIndexCount, n * 6144);
  EXPECT_EQ(stream->_upperIndexCount, n * 1536);
  EXPECT_EQ(stream->_particleCount, n * 289);
  // The stream is new and its cache empty, so each chunk drawn had to be generated in this frame.
  EXPECT_EQ(stream->_generatedLastFrame, n);
  ExpectSlotsFarToNear(*stream, *target, camera._pos);
  // The chunk under the camera is among them.
  bool found = false;
  for (int32_t m = 0; m < n; ++m) {
    const vec3 corner = target->lower[size_t(m) * Chunk::LOWER_VERTS];
    // The camera stands at (30, -40): 30 / 160 floors to key 0 and -40 / 160 to key -1, which is
    // -160. The slot's first vertex then lies at z = -165.
    found |= corner.x == 0.0f && corner.z == -160.0f - CHUNK_GRID_STEP;
  }
  EXPECT_TRUE(found);

  // The same view again generates nothing new.
  stream->StreamChunks(camera, *target);
  EXPECT_EQ(stream->_generatedLastFrame, 0);
  EXPECT_EQ(stream->_drawnChunks, n);
  EXPECT_EQ(stream->_frame, 2);
}

TEST_F(TerrainStreaming, AFrameWithoutGroundInViewChangesNothing) {
  auto stream = std::make_unique<TerrainStream>();
  auto target = std::make_unique<MemoryTarget>();
  stream->StreamChunks(MakeCamera({0, 60, 0}, {0, 0, 1}), *target);
  const int32_t drawn = stream->_drawnChunks;
  ASSERT_GT(drawn, 0);
  Camera up = MakeCamera({0, 60, 0}, {0, 1, 0});
  // Looking along y needs an up vector that is not parallel to y, or the view has no sideways
  // direction.
  up._up = {0, 0, 1};
  up.Update(0.0f);
  stream->StreamChunks(up, *target);
  EXPECT_EQ(target->maps, 1);  // the buffers were not touched
  // The counts of the first frame stay in place and still match what the buffers hold from it. The
  // frame number advances all the same.
  EXPECT_EQ(stream->_drawnChunks, drawn);
  EXPECT_EQ(stream->_lowerIndexCount, drawn * 6144);
  EXPECT_EQ(stream->_frame, 2);
}

TEST_F(TerrainStreaming, BeyondTheBuffersOnlyTheNearestChunksAreDrawn) {
  auto stream = std::make_unique<TerrainStream>();
  auto target = std::make_unique<MemoryTarget>();
  // A far plane of 8000 looking down from high up sees far more chunks than the buffers hold.
  const Camera camera = MakeCamera({0, 3000, 0}, Normalize({0, -1, 0.6f}), 8000.0f);
  stream->StreamChunks(camera, *target);
  EXPECT_GT(stream->_visibleCount, MAX_CHUNKS);
  EXPECT_LE(stream->_visibleCount, MAX_VISIBLE_CHUNKS);
  EXPECT_EQ(stream->_drawnChunks, MAX_CHUNKS);
  EXPECT_EQ(stream->_lowerIndexCount, MAX_CHUNKS * 6144);
  EXPECT_TRUE(target->GuardsIntact());
  // The drawn ones are the nearest: none left out is nearer than the farthest drawn.
  const float farthestDrawn = stream->_visible[stream->_visibleCount - MAX_CHUNKS]->distance;
  for (int32_t i = 0; i < stream->_visibleCount - MAX_CHUNKS; ++i)
    EXPECT_GE(stream->_visible[i]->distance, farthestDrawn);
  ExpectSlotsFarToNear(*stream, *target, camera._pos);
}

TEST_F(TerrainStreaming, ExhaustedScratchMemoryStillGeneratesEveryChunk) {
  auto scheduler = std::make_unique<Scheduler>();
  ASSERT_TRUE(scheduler->Start(2));
  g_Scheduler = scheduler.get();
  // At most 64 bytes remain, so a larger request for scratch memory during the frame cannot be
  // met. The chunks must come out right regardless; TearDown resets the arena for the next test.
  ASSERT_NE(ScratchAlloc(SCRATCH_CAPACITY - 64), nullptr);  // nearly all of it
  auto stream = std::make_unique<TerrainStream>();
  auto target = std::make_unique<MemoryTarget>();
  const Camera camera = MakeCamera({500, 70, 500}, Normalize({-1, -0.1f, 0}));
  stream->StreamChunks(camera, *target);
  g_Scheduler = nullptr;
  ASSERT_GT(stream->_drawnChunks, 0);
  ExpectSlotsFarToNear(*stream, *target, camera._pos);
}

// Generation and copy tasks on real workers, for a camera flying along.
class TerrainConcurrent : public TerrainStreaming {};

TEST_F(TerrainConcurrent, FramesMatchTheSameFramesOnOneThread) {
  auto scheduler = std::make_unique<Scheduler>();
  ASSERT_TRUE(scheduler->Start(4));
  auto parallel = std::make_unique<TerrainStream>();
  auto serial = std::make_unique<TerrainStream>();
  auto a = std::make_unique<MemoryTarget>();
  auto b = std::make_unique<MemoryTarget>();
  // The camera moves 150 in x per frame, less than one chunk, so successive views overlap and
  // later frames can mix cached chunks with new ones.
  for (int frame = 0; frame < 4; ++frame) {
    const Camera camera = MakeCamera({float(frame) * 150.0f, 60, float(frame) * 40.0f}, Normalize({1, -0.1f, 0.3f}));
    // Both streams read this one global: with a scheduler set the work can go to the workers, with
    // null it stays on the calling thread. Each stream has its own cache and target, so neither
    // run affects the other's results.
    g_Scheduler = scheduler.get();
    parallel->StreamChunks(camera, *a);
    g_Scheduler = nullptr;
    serial->StreamChunks(camera, *b);
    // Both runs allocate from the same scratch memory, so it is released once per frame, after
    // both are done.
    ScratchReset();
    ASSERT_EQ(parallel->_drawnChunks, serial->_drawnChunks);
    // Equal distances may sort either way: compare the sets of slots by their first vertex.
    const size_t n = size_t(parallel->_drawnChunks) * Chunk::LOWER_VERTS;
    std::vector<float> ka, kb;
    for (size_t m = 0; m < n; m += Chunk::LOWER_VERTS) {
      // Folds the corner into one sortable number: x = 160, z = -165 gives 1600000 - 165 =
      // 1599835. The same corner yields the same value in both lists, rounding included.
      ka.push_back(a->lower[m].x * 1e4f + a->lower[m].z);
      kb.push_back(b->lower[m].x * 1e4f + b->lower[m].z);
    }
    std::sort(ka.begin(), ka.end());
    std::sort(kb.begin(), kb.end());
    EXPECT_EQ(ka, kb);
  }
}

}  // namespace
}  // namespace kelv
