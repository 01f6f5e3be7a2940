#pragma once
// The greetings wall of the plexus: one square per pixel of a strip of the greetings picture, in
// front of the camera. Every six seconds of local time the wall switches to the next strip; each
// square follows its target size (10, the cell pitch, where the strip's pixel is lit, else 0) on a
// damped spring, so the words spring into place and fall away.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/base_effect.hpp"
#include "support/math.hpp"

namespace kelv {

constexpr int32_t MAX_GREETS_HEIGHT = 8;
constexpr int32_t MAX_GREETS_WIDTH = 64;
constexpr int32_t MAX_GREETS_CUBES = MAX_GREETS_HEIGHT * MAX_GREETS_WIDTH;
// The index list holds one quad per cube face; the wall can draw no more squares than that.
constexpr int32_t MAX_GREETS_QUADS = MAX_GREETS_CUBES * 6;
constexpr int32_t GREETS_STRIPS = 5;
constexpr int32_t GREETS_STRIP_ROWS = 7;
constexpr float GREETS_CELL = 10.0f;
constexpr float GREETS_SECONDS_PER_STRIP = 6.0f;

// First picture row of each strip (the strips are not evenly spaced).
constexpr int32_t GREETS_STRIP_FIRST_ROW[GREETS_STRIPS] = {0, 10, 19, 29, 38};

// One vertex of the wall: position and normal.
struct GreetsVertex {
  vec3 pos;
  vec3 normal;
};
static_assert(sizeof(GreetsVertex) == 24);

// Indices of `cubes` cubes of six faces, each face a quad of four vertices drawn as the triangles
// (0, 1, 2) and (0, 2, 3).
std::vector<uint32_t> GenerateCubeIndicesFaceted(int32_t cubes);

struct GreetsBlock {
  std::vector<std::vector<uint8_t>> strips;  // width x height cells each, 1 = lit, row 0 at the top
  std::vector<float> target;
  std::vector<float> size;
  std::vector<float> acceleration;
  std::vector<float> velocity;
  int32_t stripIndex = 0;
  int32_t shownIndex = -1;
  int32_t width = 0;
  int32_t height = 0;
  int32_t quadCount = 0;

  // Reads "gfx/greets2.png" from the archive and cuts it into strips; false (recorded) when the
  // file cannot be read. A picture that does not decode leaves an empty wall.
  bool Init();
  // Cuts encoded picture bytes into the strips and shows strip 0. A pixel is lit unless it is
  // opaque white; rows beyond the picture are dark.
  void InitFromPicture(std::span<const char> bytes);

  // Picks the strip for the local time and moves every square one spring step.
  void Update(const UpdateState& state);

  // Writes four vertices per visible square (size above 0) into destination, at most maxQuads
  // squares; quadCount becomes the number written. A null destination writes none.
  void WriteQuads(GreetsVertex* destination, int32_t maxQuads);
};

// The strip shown at a local time in seconds: a new one every six seconds.
int32_t GreetsStripAt(float localSeconds);

}  // namespace kelv
