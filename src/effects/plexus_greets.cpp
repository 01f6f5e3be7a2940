/*
 * Keeps one spring per picture pixel and turns the springs into quads. InitFromPicture cuts the
 * picture into strips of lit and dark cells, Update aims the springs at the strip for the current
 * time and steps them, and WriteQuads emits squares for cells of positive size. Strips, targets,
 * sizes and velocities share the row-major index i * width + j, so their cell counts must match.
 */
#include "effects/plexus_greets.hpp"

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/init_sequence.hpp"
#include "gpu/image.hpp"
#include "resources/resource_manager.hpp"
#include "support/random.hpp"

namespace kelv {

namespace {

// Cursor of the greetings spring into the uniform table, shared by every wall of the process.
int32_t g_greetsCursor = 0;

constexpr float GREETS_DEPTH = 300.0f;

}  // namespace

std::vector<uint32_t> GenerateCubeIndicesFaceted(int32_t cubes) {
  std::vector<uint32_t> indices;
  if (cubes <= 0) return indices;
  const uint32_t quads = uint32_t(cubes) * 6;
  indices.reserve(quads * 6);
  for (uint32_t q = 0; q < quads; ++q) {
    for (uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(4 * q + corner);
  }
  return indices;
}

int32_t GreetsStripAt(float localSeconds) {
  // Whole seconds first, then whole strips; times too large for an int show no strip at all.
  if (!(localSeconds < float(INT_MAX / 2))) return INT_MAX / 12;
  if (!(localSeconds > float(INT_MIN / 2))) return 0;
  // 13.9 s becomes 13 and then strip 2; from 30 s on the result is past the last strip, and Update
  // clears the targets.
  return int32_t(localSeconds) / int32_t(GREETS_SECONDS_PER_STRIP);
}

bool GreetsBlock::Init() {
  EnterScope();
  std::vector<char> buf;
  INIT_SOFT(RESOURCE_MANAGER.LoadFile("gfx/greets2.png", &buf));
  InitFromPicture(buf);
  return LeaveScope();
}

void GreetsBlock::InitFromPicture(std::span<const char> bytes) {
  std::vector<uint8_t> pixels;
  uint32_t w = 0, h = 0;
  gpu::DecodePicture(bytes.data(), bytes.size(), pixels, w, h);
  width = int32_t(w);
  height = GREETS_STRIP_ROWS;
  const size_t cells = size_t(width) * size_t(height);

  strips.clear();
  for (int32_t s = 0; s < GREETS_STRIPS; ++s) {
    std::vector<uint8_t> strip(cells, 0);
    for (int32_t i = 0; i < height; ++i) {
      // Strip 4 covers rows 38 to 44; a picture 40 rows high fills only its first two.
      const int32_t row = GREETS_STRIP_FIRST_ROW[s] + i;
      if (row >= int32_t(h)) break;  // a short picture leaves the missing rows dark
      for (int32_t j = 0; j < width; ++j) {
        const uint8_t* p = pixels.data() + (size_t(row) * size_t(w) + size_t(j)) * 4;
        const bool white = p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF && p[3] == 0xFF;
        strip[size_t(i) * size_t(width) + size_t(j)] = white ? 0 : 1;
      }
    }
    strips.push_back(std::move(strip));
  }

  target.assign(cells, 0.0f);
  size.assign(cells, 0.0f);
  acceleration.assign(cells, 0.0f);
  velocity.assign(cells, 0.0f);
  for (size_t t = 0; t < cells; ++t)
    if (strips[0][t]) target[t] = GREETS_CELL;
}

void GreetsBlock::Update(const UpdateState& state) {
  stripIndex = GreetsStripAt(TicksToSeconds(state.localTime));
  // Only the targets change with the strip; sizes and velocities carry on, so the squares move
  // from where they are instead of jumping.
  if (stripIndex != shownIndex) {
    shownIndex = stripIndex;
    const bool shown = stripIndex >= 0 && stripIndex < int32_t(strips.size());
    for (size_t t = 0; t < target.size(); ++t) target[t] = shown && strips[size_t(stripIndex)][t] ? GREETS_CELL : 0.0f;
  }

  // The spring constant is redrawn between 1.5 and 2.0 for every square on every update, so the
  // squares of a word do not move in lockstep.
  const float dt = TicksToSeconds(state.delta);
  const auto& uniform = Random().uniform;
  for (size_t t = 0; t < target.size(); ++t) {
    const float u = DrawRandom(uniform, g_greetsCursor);
    acceleration[t] = (u * 0.5f + 1.5f) * (target[t] - size[t]);
    // Velocity is updated first and size uses the new value. With dt 0.02, u 0, target 10 and a
    // square at rest at size 0: acceleration 15, velocity 0.3, size 0.006. The factor 0.99 damps
    // once per update, whatever dt is.
    velocity[t] = dt * acceleration[t] + velocity[t] * 0.99f;
    size[t] = dt * velocity[t] + size[t];
  }
}

void GreetsBlock::WriteQuads(GreetsVertex* destination, int32_t maxQuads) {
  quadCount = 0;
  if (destination == nullptr) return;
  const vec3 normal = {0.0f, 0.0f, -1.0f};
  // Centres the wall on the origin: seven rows run from y 30 down to -30.
  float y = float(height) * 0.5f * GREETS_CELL - GREETS_CELL * 0.5f;
  for (int32_t i = 0; i < height; ++i) {
    float x = (0.5f - float(width) * 0.5f) * GREETS_CELL;
    for (int32_t j = 0; j < width; ++j) {
      const float s = size[size_t(i) * size_t(width) + size_t(j)];
      if (s > 0.0f) {
        if (quadCount >= maxQuads) return;
        const float h = s * 0.5f;
        // The square is the front face of a cube centred at depth 300, so it comes nearer as it
        // grows: size 10 gives z 295.
        const float z = GREETS_DEPTH - h;
        GreetsVertex* v = destination + size_t(quadCount) * 4;
        // Corners run bottom left, top left, top right, bottom right, to suit the index pattern 0,
        // 1, 2, 0, 2, 3.
        v[0] = {{x - h, y - h, z}, normal};
        v[1] = {{x - h, y + h, z}, normal};
        v[2] = {{x + h, y + h, z}, normal};
        v[3] = {{x + h, y - h, z}, normal};
        ++quadCount;
      }
      x += GREETS_CELL;
    }
    y -= GREETS_CELL;
  }
}

}  // namespace kelv
