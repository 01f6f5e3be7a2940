/*
 * Computes the point cloud, its neighbour table and its rotation on the CPU. Points are numbered
 * by layer, then slice, then stack, and UpdatePoints, ShellNeighbours and BuildNeighbourRows
 * depend on that same numbering. The point and row builders both pass their settings through
 * FittingSphere, so their counts agree for equal settings. FillDirectionTable must run before
 * UpdatePoints, which only looks directions up.
 */
#include "effects/plexus_shapes.hpp"

#include <stb/stb_perlin.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "core/scratch.hpp"
#include "support/random.hpp"

namespace kelv {

namespace {

constexpr int32_t DIRECTION_MASK = DIRECTION_TABLE_SIZE - 1;
static_assert((DIRECTION_TABLE_SIZE & DIRECTION_MASK) == 0, "the table wraps by masking");

// Beyond this the noise lattice arithmetic overflows its integers; such inputs get no noise.
constexpr float MAX_NOISE_INPUT = 1.0e6f;

// Which direction a point takes: the noise magnitude at q spread over the table.
int32_t DirectionIndex(vec3 q) {
  const float limit = MAX_NOISE_INPUT;
  if (!(std::fabs(q.x) < limit && std::fabs(q.y) < limit && std::fabs(q.z) < limit)) return 0;
  const float v = stb_perlin_noise3(q.x, q.y, q.z, 0, 0, 0);
  const float scaled = std::fabs(v) * float(DIRECTION_TABLE_SIZE);
  if (!(scaled < 2.0e9f)) return 0;
  // The sign of the noise is dropped: a magnitude of 0.25 picks the entry a quarter of the way in,
  // and 1 wraps to entry 0.
  return int32_t(scaled) % DIRECTION_TABLE_SIZE;
}

}  // namespace

SphereSettings FittingSphere(const SphereSettings& sphere) {
  SphereSettings fit = sphere;
  if (sphere.slices <= 0 || sphere.stacks <= 0 || sphere.layers <= 0 || sphere.slices > MAX_PLEXUS_POINTS ||
      sphere.stacks > MAX_PLEXUS_POINTS) {
    fit.layers = 0;
    return fit;
  }
  const int32_t perShell = sphere.slices * sphere.stacks;
  // Only whole shells are kept. With room for 1000 points, a request for 8 layers of 20 slices by
  // 10 stacks is cut to 5 layers.
  fit.layers = perShell > MAX_PLEXUS_POINTS ? 0 : std::min(sphere.layers, MAX_PLEXUS_POINTS / perShell);
  return fit;
}

void FillDirectionTable(DirectionTable& table, float blurKernel, int32_t& cursor) {
  vec3 d[DIRECTION_TABLE_SIZE];
  const auto& uniform = Random().uniform;
  for (vec3& direction : d) {
    const float u1 = DrawRandom(uniform, cursor);
    const float u2 = DrawRandom(uniform, cursor);
    const float u3 = DrawRandom(uniform, cursor);
    direction = Normalize({2.0f * u3 - 1.0f, 2.0f * u2 - 1.0f, 2.0f * u1 - 1.0f});
  }

  // A window wider than the table means nothing more; a negative or NaN radius means none.
  const float r = blurKernel >= 0.0f ? std::min(blurKernel, float(DIRECTION_TABLE_SIZE / 2 - 1)) : 0.0f;
  const int32_t R = int32_t(r);
  const float f = r - float(R);
  // A radius of 2.5 gives R 2 and f 0.5: five full entries and two halves weigh 6, so w is 1/6.
  const float w = 1.0f / (2.0f * r + 1.0f);
  auto at = [&](int32_t i) { return d[i & DIRECTION_MASK]; };

  vec3 sum = {0, 0, 0};
  for (int32_t k = -R; k <= R; ++k) sum += at(k);
  sum += f * (at(R + 1) + at(-R - 1));
  for (int32_t j = 0; j < DIRECTION_TABLE_SIZE; ++j) {
    table[j] = sum * w;
    // Slides the window on by one entry without summing it again. The entry at j + R + 1 already
    // counted with weight f and gains 1 - f, the next one enters with f, and the trailing side
    // loses the same amounts. It reads d, not table, so smoothed entries do not feed back.
    sum = sum + (1.0f - f) * at(j + R + 1) + f * at(j + R + 2) - (1.0f - f) * at(j - R) - f * at(j - R - 1);
  }
}

void UpdatePoints(PlexusPoints& out, const SphereSettings& sphere, const DeformSettings& deform,
                  const DirectionTable& directions) {
  const SphereSettings fit = FittingSphere(sphere);
  out.count = 0;
  if (fit.layers == 0) return;

  float rad = sphere.radius;
  // Divides by the requested layers, not the fitted ones, so dropped shells leave the spacing
  // alone: radius 10 with 5 layers steps 10, 8, 6 and so on inwards.
  const float dr = sphere.radius / float(sphere.layers);
  const float dphi = TWO_PI / float(fit.slices);
  // Both poles are included, hence one step fewer than stacks: 5 stacks are 45 degrees apart. With
  // a single stack, max avoids a division by 0.
  const float dtheta = PI / float(std::max(fit.stacks - 1, 1));
  // A zero scale has no meaningful reading; it leaves the shells undisturbed by the noise lookup.
  const float k = deform.perlin_scale != 0.0f ? 1.0f / deform.perlin_scale : 0.0f;
  const float s = deform.noise_strength;

  for (int32_t layer = 0; layer < fit.layers; ++layer) {
    float phi = 0.0f;
    for (int32_t slice = 0; slice < fit.slices; ++slice) {
      const float cosPhi = std::cos(phi), sinPhi = std::sin(phi);
      float theta = 0.0f;
      for (int32_t stack = 0; stack < fit.stacks; ++stack) {
        const float sinTheta = std::sin(theta);
        const vec3 p = {cosPhi * sinTheta * rad, std::cos(theta) * rad, sinPhi * sinTheta * rad};
        // The lookup uses the undisturbed position, so with a fixed noise scale a point keeps its
        // direction and only the strength moves it.
        const int32_t e = DirectionIndex({k * p.x, k * p.y, k * p.z});
        out.points[out.count++] = p + directions[e] * s;
        theta += dtheta;
      }
      phi += dphi;
    }
    rad -= dr;
  }
}

void ShellNeighbours(const SphereSettings& sphere, int32_t idx, int32_t (&neighbours)[MAX_SHELL_NEIGHBOURS]) {
  const int32_t n = sphere.layers * sphere.slices * sphere.stacks;
  const int32_t K = sphere.stacks;
  const int32_t L = sphere.slices * sphere.stacks;
  const int32_t layer = idx / L;
  const int32_t stack = idx % K;
  int32_t count = 0;
  neighbours[count++] = ((idx - K) % n + n) % n;
  neighbours[count++] = (idx + K) % n;
  if (stack > 0) neighbours[count++] = idx - 1;
  if (stack < sphere.stacks - 1) neighbours[count++] = idx + 1;
  if (layer > 0) neighbours[count++] = idx - L;
  if (layer < sphere.layers - 1) neighbours[count++] = idx + L;
  while (count < MAX_SHELL_NEIGHBOURS) neighbours[count++] = -1;
}

std::unique_ptr<int32_t[]> BuildNeighbourRows(const SphereSettings& sphere) {
  const SphereSettings fit = FittingSphere(sphere);
  const int32_t n = fit.layers * fit.slices * fit.stacks;
  if (n == 0) return nullptr;
  const size_t un = size_t(n);
  std::unique_ptr<int32_t[]> rows(new (std::nothrow) int32_t[un * un]);
  if (!rows) return nullptr;
  std::fill(rows.get(), rows.get() + un * un, -1);

  uint8_t* seen = ScratchAllocArray<uint8_t>(un);
  int32_t* queue = ScratchAllocArray<int32_t>(un);
  if (seen == nullptr || queue == nullptr) {
    // Each row then holds just its own point, which BuildPlexusLines skips, so no lines appear.
    for (int32_t j = 0; j < n; ++j) rows[size_t(j) * un] = j;
    return rows;
  }

  // Breadth-first walk from j: the row lists j, then points one step away, then two, so a reader
  // that stops early has seen the nearest in steps.
  for (int32_t j = 0; j < n; ++j) {
    int32_t* row = rows.get() + size_t(j) * un;
    int32_t rowLength = 0;
    std::fill(seen, seen + un, uint8_t(0));
    int32_t head = 0, tail = 0;
    queue[tail++] = j;
    // Every point is queued at most once (flagged when queued), so the queue never outgrows n.
    while (head < tail) {
      const int32_t pos = queue[head++];
      row[rowLength++] = pos;
      // Needed for j itself, which was queued without a flag; otherwise a neighbour would queue it
      // again.
      seen[pos] = 1;
      int32_t neighbours[MAX_SHELL_NEIGHBOURS];
      ShellNeighbours(fit, pos, neighbours);
      for (int32_t next : neighbours) {
        if (next == -1) break;
        if (seen[next]) continue;
        seen[next] = 1;
        queue[tail++] = next;
      }
    }
  }
  return rows;
}

float RotationAngle(float clockMs, float msPerRadian) {
  if (msPerRadian == 0.0f || !std::isfinite(msPerRadian)) return 0.0f;
  const float angle = clockMs / msPerRadian;
  return std::isfinite(angle) ? angle : 0.0f;
}

Matrix PlexusWorld(float ax, float ay) {
  float sx, cx, sy, cy;
  ScalarSinCos(ax, &sx, &cx);
  ScalarSinCos(ay, &sy, &cy);
  const Matrix rx = {{{1, 0, 0, 0}, {0, cx, sx, 0}, {0, -sx, cx, 0}, {0, 0, 0, 1}}};
  const Matrix ry = {{{cy, 0, -sy, 0}, {0, 1, 0, 0}, {sy, 0, cy, 0}, {0, 0, 0, 1}}};
  // The matrices act on row vectors, so the x turn comes before the y turn; UpdateCameras
  // transposes the result for the shader.
  return Multiply(rx, ry);
}

}  // namespace kelv
