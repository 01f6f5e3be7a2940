#pragma once
// The landscape's endless terrain: square chunks of noise-generated grid, made when they first
// come into view and kept in a cache that reuses the least recently used record. Every frame
// StreamChunks finds the chunks the camera can see, generates the missing ones on the scheduler's
// workers, sorts the visible ones far to near and copies their surfaces into the vertex buffers,
// whose index buffers are built once for MAX_CHUNKS chunk slots.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "support/camera.hpp"
#include "support/math.hpp"

namespace kelv {

constexpr float CHUNK_SIZE = 160.0f;         // side of a chunk; keys are multiples of it
constexpr float CHUNK_GRID_STEP = 5.0f;      // between neighbouring grid points
constexpr int32_t CHUNK_GRID = 33;           // grid points along a side (32 steps)
constexpr int32_t CHUNK_UPPER_GRID = 17;     // every second grid point
constexpr int32_t MAX_CHUNKS = 750;          // chunk slots of the vertex and index buffers
constexpr int32_t CHUNK_CACHE_SIZE = 2048;   // records of the cache
constexpr int32_t MAX_VISIBLE_CHUNKS = 2048; // chunks one frame selects at most
constexpr int32_t LOWER_INDICES_PER_CHUNK = 32 * 32 * 6;
constexpr int32_t UPPER_INDICES_PER_CHUNK = 16 * 16 * 6;
constexpr int32_t PARTICLE_VERTICES = 1024 * 1024;  // the particle buffer

// 50 x Noise2(0.01 x, 0.01 z).
float TerrainHeight(float x, float z);
// The higher of the two surfaces at (x, z): the upper one where the terrain rises, the lower one
// (half height) where it dips.
float GroundHeight(float x, float z);

struct Chunk {
  static constexpr int32_t LOWER_VERTS = CHUNK_GRID * CHUNK_GRID;              // 1089
  static constexpr int32_t UPPER_VERTS = CHUNK_UPPER_GRID * CHUNK_UPPER_GRID;  // 289

  float keyX = 0;
  float keyZ = 0;
  vec3 sortPoint = {0, 0, 0};  // centre of the chunk at height 0
  float distance = 0;          // squared distance to the camera, this frame
  int32_t lastUsed = 0;        // frame counter of the last frame that selected it
  vec3 positions[LOWER_VERTS];
  vec3 upper[UPPER_VERTS];
  vec3 lower[LOWER_VERTS];
};

// Fills a chunk's three grids from its key (the work of one generation task).
void GenerateChunk(Chunk& chunk);

class ChunkCache {
 public:
  ChunkCache();

  // The record holding the key, marked used in `frame`; null on a miss. An entry whose record has
  // since been reused for another key is removed and reported as a miss.
  Chunk* Lookup(float keyX, float keyZ, int32_t frame);
  // A record for the key: the next unused one, else the least recently used (lowest record number
  // on ties). Its grids are left for a generation task to fill.
  Chunk* Allocate(float keyX, float keyZ, int32_t frame);

  int32_t Used() const { return _used; }
  Chunk& Record(int32_t index) { return _records[size_t(index)]; }
  size_t MapEntries() const { return _map.size(); }

 private:
  static uint64_t Key(float keyX, float keyZ);

  std::unique_ptr<Chunk[]> _records;
  int32_t _used = 0;
  std::unordered_map<uint64_t, int32_t> _map;
};

struct Plane {
  vec3 n;
  float d;
};

// The six planes of a view-projection (left, right, top, bottom, near, far), normalised; a point
// p is inside when n . p + d > 0.
void FrustumPlanes(const Matrix& m, Plane planes[6]);

// The part of a convex polygon inside a plane (0.001 tolerance). Writes at most count + 1
// vertices to out and returns how many; 0 when the polygon lies wholly outside.
int32_t ClipPolygon(const vec3* vertices, int32_t count, const Plane& plane, vec3* out);

// The chunk keys covering an x/z extent: floor of the minimum, ceiling of the maximum, both ends
// included. Indices are keys divided by CHUNK_SIZE.
struct ChunkKeyRange {
  int64_t xMin, xMax, zMin, zMax;
};
ChunkKeyRange KeyRangeOf(float minX, float maxX, float minZ, float maxZ);

// The static index lists of MAX_CHUNKS chunk slots (32-bit indices).
std::vector<uint32_t> BuildLowerIndices();
std::vector<uint32_t> BuildUpperIndices();

// Where one frame's vertices go: MAX_CHUNKS x LOWER_VERTS, MAX_CHUNKS x UPPER_VERTS and
// PARTICLE_VERTICES float3s.
struct TerrainBuffers {
  vec3* lower = nullptr;
  vec3* upper = nullptr;
  vec3* particles = nullptr;
};

// Maps the three vertex buffers for one frame's copy and unmaps them afterwards. Map returns false
// (and need not be followed by Unmap) when any buffer could not be mapped.
class TerrainBufferTarget {
 public:
  virtual ~TerrainBufferTarget() = default;
  virtual bool Map(TerrainBuffers* buffers) = 0;
  virtual void Unmap() = 0;
};

class TerrainStream {
 public:
  // One frame: select, generate, sort and copy; sets the draw counts. A frame in which the camera
  // sees no ground changes nothing.
  void StreamChunks(const Camera& camera, TerrainBufferTarget& target);

  ChunkCache _cache;
  int32_t _frame = 0;
  int32_t _visibleCount = 0;    // chunks selected by the last frame that saw ground
  int32_t _drawnChunks = 0;     // of those, the nearest ones that fit the buffers
  int32_t _lowerIndexCount = 0;
  int32_t _upperIndexCount = 0;
  int32_t _particleCount = 0;
  int32_t _generatedLastFrame = 0;
  Chunk* _visible[MAX_VISIBLE_CHUNKS] = {};

 private:
  int32_t SelectChunks(const ChunkKeyRange& range);
};

}  // namespace kelv
