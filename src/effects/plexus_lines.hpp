#pragma once
// The plexus line builder: joins every point of a set to a few of its nearest acceptable
// neighbours and writes the joining segments as a line list (two vertices per line).
//
// It does not search the whole set. The caller hands it, for every point, a row of candidate
// points in order of preference (rows + i * rowStride, ending with -1 or after num_neighbours
// entries); only those are tested. Each point then starts at most num_nearest lines to the closest
// candidates whose distance lies in [min_dist, max_dist]; distances closer than eps count as equal
// and the point with fewer lines so far wins. A pair is joined once, by whichever point comes first.
//
//   vec3* vertices = static_cast<vec3*>(ctx->MapWriteDiscard(vb));
//   int32_t v = _lineBuilder.Build(vertices, MAX_LINE_VERTICES, points, n, rows, n, settings.plexus);
//
// Which pairs are joined is a count x count matrix of flags. Clearing all of it every frame would
// cost most of a build (23 MB in the tunnel, where a build sets some ten thousand of them), so the
// builder keeps the matrix, all clear between builds, and clears after each build only the flags
// that build set. The matrix and the list of set flags grow with the largest count seen and are
// then kept; the rest of the working memory (about 13 * count bytes) comes from the per-frame
// scratch memory. Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "parser/settings.hpp"
#include "support/math.hpp"

namespace kelv {

class PlexusLineBuilder {
 public:
  // Writes the lines into out and returns the number of vertices written (twice the lines).
  // outCapacity is the room in out, in vertices: a line that would not fit is dropped, so at most
  // outCapacity vertices are written (size it 2 * count * num_nearest to keep every line). Row
  // entries outside 0 .. count - 1 are skipped, and at most rowStride entries of a row are read.
  // Returns 0, writing nothing, when out is null, the scratch memory cannot hold the working memory
  // or count * count bytes exceed the scratch memory's size. The lines depend only on the arguments, not on what earlier builds joined.
  int32_t Build(vec3* out, int32_t outCapacity, const vec3* points, int32_t count, const int32_t* rows,
                int32_t rowStride, const PlexusSettings& settings);

 private:
  int32_t Join(vec3* out, int32_t outCapacity, const vec3* points, int32_t count, const int32_t* rows,
               int32_t rowLength, int32_t rowStride, const PlexusSettings& settings);

  std::vector<uint8_t> _linked;  // linked[i * count + m]: point i started a line to point m
  std::vector<size_t> _set;      // the flags of _linked the build under way has set
};

}  // namespace kelv
