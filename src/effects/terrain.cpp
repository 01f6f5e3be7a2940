/*
 * Streams a noise landscape around the camera in square chunks. StreamChunks clips a large
 * horizontal square against the view frustum, turns the bounds of what is left into a range of
 * chunk keys and takes a cache record for each key, up to a limit. Missing records carry a
 * negative distance until their grids have been generated; then the selection is sorted and copied
 * into mapped buffers. Selected records are stamped with the frame counter, which decides what the
 * cache reuses once it is full.
 */
#include "effects/terrain.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "support/task_fan_out.hpp"

namespace kelv {

// The height depends on world position alone, so chunks generated separately agree on the points
// they share.
float TerrainHeight(float x, float z) { return 50.0f * Noise2(0.01f * x, 0.01f * z); }

float GroundHeight(float x, float z) {
  const float h = TerrainHeight(x, z);
  // Halving raises a negative height, so max chooses the surface by sign: h = 20 gives max(20, 10)
  // = 20, h = -20 gives max(-20, -10) = -10.
  return std::max(h, h * 0.5f);
}

void GenerateChunk(Chunk& chunk) {
  // The grid starts one step before the key corner in z, so neighbouring chunks overlap by a row.
  for (int32_t i = 0; i < CHUNK_GRID; ++i) {
    for (int32_t j = 0; j < CHUNK_GRID; ++j) {
      const float x = chunk.keyX + CHUNK_GRID_STEP * float(j);
      // Row 0 lies at keyZ - 5 and row 32 at keyZ + 155, which is row 0 of the chunk at keyZ +
      // 160.
      const float z = chunk.keyZ + CHUNK_GRID_STEP * float(i - 1);
      chunk.positions[CHUNK_GRID * i + j] = {x, TerrainHeight(x, z), z};
    }
  }
  for (int32_t k = 0; k < Chunk::LOWER_VERTS; ++k) {
    chunk.lower[k] = chunk.positions[k];
    chunk.lower[k].y *= 0.5f;
  }
  for (int32_t r = 0; r < CHUNK_UPPER_GRID; ++r) {
    for (int32_t q = 0; q < CHUNK_UPPER_GRID; ++q) {
      // Takes every second row and column: r = q = 16 reads index 33 * 32 + 32 = 1088, the last
      // grid point.
      chunk.upper[CHUNK_UPPER_GRID * r + q] = chunk.positions[CHUNK_GRID * (2 * r) + 2 * q];
    }
  }
}

// --- cache --------------------------------------------------------------------------------------

// The records' grids are left as allocated: each is filled by its generation task before it is
// read, so the 60 MiB of the cache only become resident as the ground is first generated.
ChunkCache::ChunkCache() : _records(std::make_unique_for_overwrite<Chunk[]>(CHUNK_CACHE_SIZE)) {
  // Leaves room beyond the record count because entries of reused records stay in the map until
  // their key is looked up again.
  _map.reserve(size_t(CHUNK_CACHE_SIZE) * 2);
}

uint64_t ChunkCache::Key(float keyX, float keyZ) {
  // Adding +0 folds -0 into 0, so keys that compare equal as floats hash alike.
  const float x = keyX + 0.0f;
  const float z = keyZ + 0.0f;
  uint32_t bx, bz;
  std::memcpy(&bx, &x, 4);
  std::memcpy(&bz, &z, 4);
  return (uint64_t(bx) << 32) | bz;
}

Chunk* ChunkCache::Lookup(float keyX, float keyZ, int32_t frame) {
  const auto it = _map.find(Key(keyX, keyZ));
  if (it == _map.end()) return nullptr;
  Chunk& chunk = _records[size_t(it->second)];
  // Allocate leaves the displaced key's entry in the map, so the record's own key must be compared
  // before the index counts as a hit.
  if (chunk.keyX != keyX || chunk.keyZ != keyZ) {
    _map.erase(it);  // the record went to another key since
    return nullptr;
  }
  chunk.lastUsed = frame;
  return &chunk;
}

// Call this only after Lookup has missed: it does not search for an existing record, and a second
// one for the same key would take over the map entry.
Chunk* ChunkCache::Allocate(float keyX, float keyZ, int32_t frame) {
  int32_t index = 0;
  if (_used < CHUNK_CACHE_SIZE) {
    index = _used++;
  } else {
    for (int32_t i = 1; i < CHUNK_CACHE_SIZE; ++i) {
      if (_records[size_t(i)].lastUsed < _records[size_t(index)].lastUsed) index = i;
    }
  }
  Chunk& chunk = _records[size_t(index)];
  chunk.keyX = keyX;
  chunk.keyZ = keyZ;
  chunk.sortPoint = {keyX + CHUNK_SIZE * 0.5f, 0.0f, keyZ + CHUNK_SIZE * 0.5f};
  chunk.lastUsed = frame;
  _map[Key(keyX, keyZ)] = index;
  return &chunk;
}

// --- visibility ---------------------------------------------------------------------------------

void FrustumPlanes(const Matrix& m, Plane planes[6]) {
  // Points are row vectors, so a point times column k gives clip component k, and each plane is
  // one clip inequality: c3 + c0 stands for w + x > 0. The near plane is c2 alone because Direct3D
  // depth starts at 0.
  auto column = [&](int k) { return vec4{m.m[0][k], m.m[1][k], m.m[2][k], m.m[3][k]}; };
  const vec4 c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
  const vec4 raw[6] = {c3 + c0, c3 - c0, c3 - c1, c3 + c1, c2, c3 - c2};
  for (int i = 0; i < 6; ++i) {
    const float lengthSq = raw[i].x * raw[i].x + raw[i].y * raw[i].y + raw[i].z * raw[i].z;
    // A degenerate normal (zero or overflowing) makes a plane that keeps everything.
    if (!(lengthSq > 0.0f) || std::isinf(lengthSq)) {
      // With n and d zero, ClipPolygon measures distance 0 for a finite vertex and passes the
      // polygon through. The negated test above also catches a NaN length.
      planes[i] = {{0, 0, 0}, 0};
      continue;
    }
    const vec4 p = raw[i] * (1.0f / std::sqrt(lengthSq));
    planes[i] = {{p.x, p.y, p.z}, p.w};
  }
}

// Walks the edges in order and replaces each run of outside vertices by its crossings, so a square
// with one corner outside becomes a pentagon. Vertices within the tolerance are kept but start no
// crossing. The out array must not overlap vertices, which are still read while it is written.
int32_t ClipPolygon(const vec3* vertices, int32_t count, const Plane& plane, vec3* out) {
  constexpr float EPSILON = 0.001f;
  constexpr int32_t MAX_VERTICES = 16;
  if (count <= 0 || count > MAX_VERTICES) return 0;
  float e[MAX_VERTICES];
  bool anyInside = false, anyOutside = false;
  for (int32_t i = 0; i < count; ++i) {
    e[i] = Dot(plane.n, vertices[i]) + plane.d;
    anyInside |= e[i] > EPSILON;
    anyOutside |= e[i] < -EPSILON;
  }
  if (!anyOutside) {
    std::copy(vertices, vertices + count, out);
    return count;
  }
  if (!anyInside) return 0;

  auto crossing = [&](vec3 o, vec3 in) {
    // The fraction of the way from the outside point to the inside one: distances -1 and 3 give -1
    // / -4 = 0.25. Both ends lie beyond the tolerance, which keeps the divisor away from zero.
    const float t = (Dot(plane.n, o) + plane.d) / Dot(plane.n, o - in);
    return o - (o - in) * t;
  };
  int32_t emitted = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t prev = i == 0 ? count - 1 : i - 1;
    const bool inside = e[i] > EPSILON;
    const bool outside = e[i] < -EPSILON;
    const bool prevInside = e[prev] > EPSILON;
    const bool prevOutside = e[prev] < -EPSILON;
    if (!outside) {
      if (inside && prevOutside) out[emitted++] = crossing(vertices[prev], vertices[i]);
      out[emitted++] = vertices[i];
    } else if (prevInside) {
      out[emitted++] = crossing(vertices[i], vertices[prev]);
    }
  }
  return emitted;
}

ChunkKeyRange KeyRangeOf(float minX, float maxX, float minZ, float maxZ) {
  constexpr float S = 0.00625f;  // 1 / CHUNK_SIZE
  // Far beyond any key a frame can use; keeps the conversion to integers defined.
  static constexpr float LIMIT = 1e15f;
  auto index = [](float v) { return int64_t(std::clamp(v, -LIMIT, LIMIT)); };
  // For example, x from -200 to 100 gives -1.25 and 0.625, so indices -2 to 1. The ceiling matters
  // in z, where a chunk's grid ends 5 short of the next key: z = 158 belongs to the grid of index
  // 1.
  return {index(std::floor(minX * S)), index(std::ceil(maxX * S)), index(std::floor(minZ * S)),
          index(std::ceil(maxZ * S))};
}

// --- index lists --------------------------------------------------------------------------------

namespace {

std::vector<uint32_t> GridIndices(int32_t cells, int32_t vertsPerChunk) {
  const uint32_t row = uint32_t(cells + 1);
  std::vector<uint32_t> indices;
  indices.reserve(size_t(MAX_CHUNKS) * size_t(cells) * size_t(cells) * 6);
  for (int32_t m = 0; m < MAX_CHUNKS; ++m) {
    for (int32_t i = 0; i < cells; ++i) {
      for (int32_t j = 0; j < cells; ++j) {
        const uint32_t v = uint32_t(vertsPerChunk * m) + row * uint32_t(i) + uint32_t(j);
        // Two triangles share the diagonal from v + 1 to v + row. The first lower cell of slot 1
        // has v = 1089 and row = 33, giving 1089, 1122, 1090 and 1090, 1122, 1123.
        const uint32_t quad[6] = {v, v + row, v + 1, v + 1, v + row, v + row + 1};
        indices.insert(indices.end(), quad, quad + 6);
      }
    }
  }
  return indices;
}

struct GenerateRecord {
  Chunk* chunk;
};
void Generate(const GenerateRecord& record) { GenerateChunk(*record.chunk); }

struct CopyRecord {
  const Chunk* chunk;
  vec3* lower;
  vec3* upper;
  vec3* particles;
};
// The particles receive a second copy of the upper grid. Each record points at its own slot, so
// parallel copies do not overlap.
void CopyChunk(const CopyRecord& record) {
  std::memcpy(record.lower, record.chunk->lower, sizeof(record.chunk->lower));
  std::memcpy(record.upper, record.chunk->upper, sizeof(record.chunk->upper));
  std::memcpy(record.particles, record.chunk->upper, sizeof(record.chunk->upper));
}

}  // namespace

std::vector<uint32_t> BuildLowerIndices() { return GridIndices(CHUNK_GRID - 1, Chunk::LOWER_VERTS); }
std::vector<uint32_t> BuildUpperIndices() { return GridIndices(CHUNK_UPPER_GRID - 1, Chunk::UPPER_VERTS); }

// --- per frame ----------------------------------------------------------------------------------

int32_t TerrainStream::SelectChunks(const ChunkKeyRange& range) {
  // Keys go by integer index so that a range of any size ends; the list stops at its capacity,
  // which is also the cache's, so a frame never evicts a chunk it selected itself.
  int32_t count = 0;
  for (int64_t kz = range.zMin; kz <= range.zMax && count < MAX_VISIBLE_CHUNKS; ++kz) {
    for (int64_t kx = range.xMin; kx <= range.xMax && count < MAX_VISIBLE_CHUNKS; ++kx) {
      const float x = float(kx) * CHUNK_SIZE;
      const float z = float(kz) * CHUNK_SIZE;
      Chunk* chunk = _cache.Lookup(x, z, _frame);
      if (chunk == nullptr) {
        chunk = _cache.Allocate(x, z, _frame);
        chunk->distance = -1.0f;  // marks it for generation below
      }
      _visible[count++] = chunk;
    }
  }
  return count;
}

void TerrainStream::StreamChunks(const Camera& camera, TerrainBufferTarget& target) {
  // Advanced before selection, so records stamped now are newer than those Allocate should reuse.
  ++_frame;
  Plane planes[6];
  FrustumPlanes(Multiply(camera._view, camera._proj), planes);

  const float cx = camera._pos.x, cz = camera._pos.z;
  const float g = 2.0f * camera._farPlane;
  vec3 polygon[2][16] = {{{cx - g, 50, cz + g}, {cx + g, 50, cz + g}, {cx + g, 50, cz - g}, {cx - g, 50, cz - g}}};
  int32_t count = 4;
  int32_t current = 0;
  for (const Plane& plane : planes) {
    // Clipping cannot work in place, so two arrays take turns. Each plane adds at most one vertex:
    // 4 + 6 = 10 fits in 16.
    count = ClipPolygon(polygon[current], count, plane, polygon[1 - current]);
    current = 1 - current;
    if (count == 0) return;  // no ground in view: last frame's buffers and counts stay
  }

  float minX = polygon[current][0].x, maxX = minX, minZ = polygon[current][0].z, maxZ = minZ;
  for (int32_t i = 0; i < count; ++i) {
    const vec3 v = polygon[current][i];
    minX = std::min(minX, v.x);
    maxX = std::max(maxX, v.x);
    minZ = std::min(minZ, v.z);
    maxZ = std::max(maxZ, v.z);
  }
  // Clamping in KeyRangeOf would not remove a NaN, and converting one to an integer is undefined.
  if (!std::isfinite(minX) || !std::isfinite(maxX) || !std::isfinite(minZ) || !std::isfinite(maxZ)) return;

  const int32_t visible = SelectChunks(KeyRangeOf(minX, maxX, minZ, maxZ));

  // New chunks (marked by a negative distance) are generated in parallel; the rest are cached.
  int32_t freshCount = 0;
  Chunk* toGenerate[MAX_VISIBLE_CHUNKS];
  for (int32_t i = 0; i < visible; ++i) {
    if (_visible[i]->distance < 0.0f) toGenerate[freshCount++] = _visible[i];
  }
  RunAsTasks<GenerateRecord, Generate>(freshCount, [&](int32_t i) { return GenerateRecord{toGenerate[i]}; });
  _generatedLastFrame = freshCount;

  // Replaces the negative mark before the Map failure return below, so a generated chunk is not
  // generated again next frame.
  for (int32_t i = 0; i < visible; ++i) {
    const vec3 d = _visible[i]->sortPoint - camera._pos;
    _visible[i]->distance = Dot(d, d);
  }
  std::sort(_visible, _visible + visible, [](const Chunk* a, const Chunk* b) { return a->distance > b->distance; });

  // Only the nearest MAX_CHUNKS fit the buffers: the farthest are left out.
  const int32_t drawn = std::min(visible, MAX_CHUNKS);
  // The sort puts the farthest first, so the nearest are at the end: with 1000 visible, slots
  // start at entry 250.
  Chunk* const* nearest = _visible + (visible - drawn);
  TerrainBuffers buffers;
  if (!target.Map(&buffers)) {
    _visibleCount = visible;
    // Zero counts keep a failed frame from drawing.
    _drawnChunks = _lowerIndexCount = _upperIndexCount = _particleCount = 0;
    return;
  }
  RunAsTasks<CopyRecord, CopyChunk>(drawn, [&](int32_t m) {
    return CopyRecord{nearest[m], buffers.lower + size_t(Chunk::LOWER_VERTS) * size_t(m),
                      buffers.upper + size_t(Chunk::UPPER_VERTS) * size_t(m),
                      buffers.particles + size_t(Chunk::UPPER_VERTS) * size_t(m)};
  });
  target.Unmap();

  _visibleCount = visible;
  _drawnChunks = drawn;
  // Slots are filled from 0 without gaps, so a prefix of the static index list covers exactly the
  // copied chunks.
  _lowerIndexCount = drawn * LOWER_INDICES_PER_CHUNK;
  _upperIndexCount = drawn * UPPER_INDICES_PER_CHUNK;
  _particleCount = drawn * Chunk::UPPER_VERTS;
}

}  // namespace kelv
