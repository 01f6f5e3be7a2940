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
//   int32_t v = BuildPlexusLines(vertices, MAX_LINE_VERTICES, points, n, rows, n, settings.plexus);
//
// The working memory (count * count + 13 * count bytes or so) comes from the per-frame scratch
// memory, so a call allocates nothing on the heap. Main thread only.

#include <cstdint>

#include "parser/settings.hpp"
#include "support/math.hpp"

namespace kelv {

// Writes the lines into out and returns the number of vertices written (twice the lines).
// outCapacity is the room in out, in vertices: a line that would not fit is dropped, so at most
// outCapacity vertices are written (size it 2 * count * num_nearest to keep every line). Row
// entries outside 0 .. count - 1 are skipped, and at most rowStride entries of a row are read.
// Returns 0, writing nothing, when the scratch memory cannot hold the working memory or out is null.
int32_t BuildPlexusLines(vec3* out, int32_t outCapacity, const vec3* points, int32_t count, const int32_t* rows,
                         int32_t rowStride, const PlexusSettings& settings);

}  // namespace kelv
