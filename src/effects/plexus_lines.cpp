#include "effects/plexus_lines.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/scratch.hpp"

namespace kelv {

namespace {

struct Candidate {
  float distance;
  int32_t point;
};

// Distances closer than eps count as equal; then the point with fewer lines goes first. This is
// not a strict weak ordering (ties are not transitive), which std::sort may punish by running off
// the range, so the few candidates of a row are put in order by insertion instead.
struct CandidateOrder {
  const Candidate* candidates;
  const uint8_t* lines;
  float eps;

  bool operator()(int32_t a, int32_t b) const {
    const Candidate& ca = candidates[a];
    const Candidate& cb = candidates[b];
    if (std::fabs(ca.distance - cb.distance) < eps) return lines[ca.point] < lines[cb.point];
    return ca.distance < cb.distance;
  }
};

void InsertionSort(int32_t* order, int32_t count, const CandidateOrder& before) {
  for (int32_t i = 1; i < count; ++i) {
    const int32_t item = order[i];
    int32_t j = i;
    for (; j > 0 && before(item, order[j - 1]); --j) order[j] = order[j - 1];
    order[j] = item;
  }
}

}  // namespace

int32_t PlexusLineBuilder::Build(vec3* out, int32_t outCapacity, const vec3* points, int32_t count,
                                 const int32_t* rows, int32_t rowStride, const PlexusSettings& settings) {
  if (out == nullptr || points == nullptr || rows == nullptr || count <= 0) return 0;

  // A row is never read past its own stride.
  const int32_t rowLength = std::min(settings.num_neighbours, rowStride);
  if (rowLength <= 0 || settings.num_nearest <= 0) return 0;

  // Grown once to the largest set seen, so that a build allocates nothing after the first. Every
  // flag is clear here, whatever count the builds before had.
  // The matrix is held to the size of the scratch memory: a count beyond that gets no lines
  // rather than a failed allocation.
  const size_t n = size_t(count);
  if (n * n > SCRATCH_CAPACITY) return 0;
  if (_linked.size() < n * n) _linked.resize(n * n, 0);
  const size_t most = n * size_t(std::min(rowLength, settings.num_nearest));
  if (_set.capacity() < most) _set.reserve(most);

  const int32_t written = Join(out, outCapacity, points, count, rows, rowLength, rowStride, settings);
  for (const size_t flag : _set) _linked[flag] = 0;
  _set.clear();
  return written;
}

int32_t PlexusLineBuilder::Join(vec3* out, int32_t outCapacity, const vec3* points, int32_t count,
                                const int32_t* rows, int32_t rowLength, int32_t rowStride,
                                const PlexusSettings& settings) {
  const size_t n = size_t(count);
  uint8_t* linked = _linked.data();
  uint8_t* lines = ScratchAllocArray<uint8_t>(n);
  Candidate* candidates = ScratchAllocArray<Candidate>(size_t(rowLength));
  int32_t* order = ScratchAllocArray<int32_t>(size_t(rowLength));
  if (lines == nullptr || candidates == nullptr || order == nullptr) return 0;
  std::memset(lines, 0, n);

  const CandidateOrder before{candidates, lines, settings.eps};
  int32_t written = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t* row = rows + size_t(i) * size_t(rowStride);
    int32_t q = 0;
    for (int32_t k = 0; k < rowLength; ++k) {
      const int32_t m = row[k];
      if (m == -1) break;
      if (m == i || m < 0 || m >= count) continue;
      const float d = Length(points[m] - points[i]);
      if (d >= settings.min_dist && d <= settings.max_dist && !linked[size_t(i) * n + size_t(m)] &&
          !linked[size_t(m) * n + size_t(i)]) {
        candidates[q] = {d, m};
        order[q] = q;
        ++q;
      }
    }
    InsertionSort(order, q, before);

    const int32_t joins = std::min(q, settings.num_nearest);
    for (int32_t l = 0; l < joins; ++l) {
      if (outCapacity - written < 2) return written;
      const int32_t m = candidates[order[l]].point;
      out[written++] = points[i];
      out[written++] = points[m];
      linked[size_t(i) * n + size_t(m)] = 1;
      _set.push_back(size_t(i) * n + size_t(m));
      ++lines[i];  // 8-bit counters: only used to break near-ties, wrapping is harmless
      ++lines[m];
    }
  }
  return written;
}

}  // namespace kelv
