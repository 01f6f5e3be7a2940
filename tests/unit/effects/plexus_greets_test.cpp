/*
 * Feeds small PNGs built in memory through a greets block and checks each stage. InitFromPicture
 * cuts the picture into strips of 0/1 cells, Update picks a strip from the local time and springs
 * each square's size towards that strip's targets, and WriteQuads turns positive sizes into four
 * vertices each. The stages share the block's public fields, so a test can also set sizes by hand
 * and skip Update. InitFromPicture has to come first, since it sets the width and the cells that
 * the others work on.
 */
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <cmath>
#include <vector>

#include "effects/plexus_greets.hpp"

namespace kelv {
namespace {

// A picture of the given size, opaque white, with pixels changed by the caller; encoded as PNG.
struct TestPicture {
  int width, height;
  std::vector<uint8_t> rgba;

  TestPicture(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0xFF) {}
  uint8_t* At(int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  // Clearing red alone is enough: a cell is lit when its pixel differs from opaque white.
  void Light(int x, int y) { At(x, y)[0] = 0; }

  std::vector<char> Png() const {
    std::vector<char> bytes;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
          // Appending keeps the result right however many pieces the encoder delivers.
          auto* out = static_cast<std::vector<char>*>(context);
          out->insert(out->end(), static_cast<char*>(data), static_cast<char*>(data) + size);
        },
        &bytes, width, height, 4, rgba.data(), width * 4);
    return bytes;
  }
};

UpdateState AtLocalTime(double seconds, double deltaSeconds = 0.01) {
  UpdateState state;
  state.localTime = int64_t(seconds * double(COUNTER_FREQUENCY));
  state.globalTime = state.localTime;
  state.delta = int64_t(deltaSeconds * double(COUNTER_FREQUENCY));
  return state;
}

TEST(GreetsBlock, CutsFiveStripsOfSevenRowsFromThePicture) {
  // The strips are not evenly spaced: strip 1 starts at row 10, strip 2 at 19 and strip 4 at 38,
  // so 45 rows end exactly on the last row of strip 4.
  TestPicture picture(3, 45);
  picture.Light(0, 0);   // strip 0, row 0
  picture.Light(2, 6);   // strip 0, row 6
  picture.Light(1, 9);   // between strips: belongs to none
  picture.Light(1, 10);  // strip 1, row 0
  picture.Light(2, 44);  // strip 4, row 6
  picture.At(1, 20)[3] = 0xFE;  // white but not opaque: lit (strip 2, row 1)
  GreetsBlock block;
  block.InitFromPicture(picture.Png());
  ASSERT_EQ(block.width, 3);
  ASSERT_EQ(block.height, 7);
  ASSERT_EQ(block.strips.size(), 5u);
  struct Lit {
    int strip, row, column;
  };
  const std::vector<Lit> lit = {{0, 0, 0}, {0, 6, 2}, {1, 0, 1}, {2, 1, 1}, {4, 6, 2}};
  for (int s = 0; s < 5; ++s) {
    ASSERT_EQ(block.strips[size_t(s)].size(), 21u);
    for (int cell = 0; cell < 21; ++cell) {
      bool expected = false;
      // Cells are stored row by row, so {2, 1, 1} is cell 1 * 3 + 1 = 4 of strip 2.
      for (const Lit& l : lit) expected |= l.strip == s && l.row * 3 + l.column == cell;
      EXPECT_EQ(block.strips[size_t(s)][size_t(cell)], expected ? 1 : 0) << "strip " << s << " cell " << cell;
    }
  }
  // Strip 0 is the first target.
  for (int cell = 0; cell < 21; ++cell) EXPECT_EQ(block.target[size_t(cell)], block.strips[0][size_t(cell)] * 10.0f);
}

TEST(GreetsBlock, ShortOrUndecodablePicturesLeaveDarkCells) {
  TestPicture shortPicture(2, 12);
  for (int y = 0; y < 12; ++y) shortPicture.Light(0, y);
  GreetsBlock block;
  block.InitFromPicture(shortPicture.Png());
  ASSERT_EQ(block.width, 2);
  EXPECT_EQ(block.strips[1][0], 1);  // row 10
  // Cell 4 at width 2 is row 2, column 0 of strip 1, which is picture row 10 + 2.
  EXPECT_EQ(block.strips[1][4], 0);  // row 12 lies beyond the picture
  for (int s = 2; s < 5; ++s)
    for (uint8_t cell : block.strips[size_t(s)]) EXPECT_EQ(cell, 0);

  const std::vector<char> garbage = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
  GreetsBlock empty;
  empty.InitFromPicture(garbage);
  EXPECT_EQ(empty.width, 0);
  // A failed decode leaves the width at 0, and the block must still accept updates and draws.
  empty.Update(AtLocalTime(1.0));
  GreetsVertex out[4];
  empty.WriteQuads(out, 1);
  EXPECT_EQ(empty.quadCount, 0);
}

TEST(GreetsBlock, ShowsANewStripEverySixSecondsAndNoneAfterThirty) {
  TestPicture picture(5, 45);
  for (int s = 0; s < 5; ++s) picture.Light(s, GREETS_STRIP_FIRST_ROW[s]);  // strip s lights column s
  struct Case {
    double seconds;
    int32_t strip;
  };
  // The index is the time over 6, cut to a whole number: 5.999 gives 0 and 95 gives 15. It keeps
  // counting past the last strip, and from 5 on every target is zero.
  for (const Case& c : {Case{0.0, 0}, Case{5.999, 0}, Case{6.0, 1}, Case{24.0, 4}, Case{29.999, 4}, Case{30.0, 5},
                        Case{95.0, 15}}) {
    GreetsBlock block;
    block.InitFromPicture(picture.Png());
    block.Update(AtLocalTime(c.seconds));
    EXPECT_EQ(block.stripIndex, c.strip) << c.seconds;
    EXPECT_EQ(block.shownIndex, c.strip) << c.seconds;
    for (int column = 0; column < 5; ++column)
      EXPECT_EQ(block.target[size_t(column)], column == c.strip ? 10.0f : 0.0f) << c.seconds << " column " << column;
  }
  // Converting a NaN or out-of-range float to an integer is undefined in C++, so these inputs need
  // a fixed answer before the conversion.
  EXPECT_EQ(GreetsStripAt(-3.0f), 0);
  EXPECT_GT(GreetsStripAt(1e30f), 4);
  EXPECT_EQ(GreetsStripAt(NAN), GreetsStripAt(1e30f));
}

TEST(GreetsBlock, SquaresSpringTowardsTheirTargetsAndStandStillWhilePaused) {
  TestPicture picture(2, 45);
  picture.Light(0, 0);
  GreetsBlock block;
  block.InitFromPicture(picture.Png());
  block.Update(AtLocalTime(1.0, 0.0));
  EXPECT_EQ(block.size[0], 0.0f);  // no time passed: nothing moves
  // The clock stays at 1.0, which keeps strip 0 as the target, while the deltas add up to 30
  // seconds of spring motion.
  for (int i = 0; i < 3000; ++i) block.Update(AtLocalTime(1.0));
  EXPECT_NEAR(block.size[0], 10.0f, 0.5f);
  // A dark cell starts at its target of 0, so it never moves and can be compared exactly.
  EXPECT_EQ(block.size[1], 0.0f);
  for (int i = 0; i < 3000; ++i) block.Update(AtLocalTime(31.0));
  EXPECT_NEAR(block.size[0], 0.0f, 0.5f);
}

TEST(GreetsBlock, GrownSquaresLieAtDepth295OnTheCellGrid) {
  TestPicture picture(3, 45);
  GreetsBlock block;
  block.InitFromPicture(picture.Png());
  block.size[0] = 10.0f;       // row 0, column 0
  block.size[6 * 3 + 2] = 4;   // row 6, column 2
  block.size[1] = 0.0f;        // not drawn
  block.size[2] = -1.0f;       // not drawn
  std::vector<GreetsVertex> out(16);
  block.WriteQuads(out.data(), 4);
  ASSERT_EQ(block.quadCount, 2);
  // Cell centres are 10 apart around the origin, with row 0 on top. Size 10 at centre (-10, 30)
  // reaches 5 each way; size 4 at (10, -30) reaches 2. Depth is 300 minus half the size, giving
  // 295 and 298.
  const vec3 expected[8] = {{-15, 25, 295}, {-15, 35, 295}, {-5, 35, 295}, {-5, 25, 295},
                            {8, -32, 298},  {8, -28, 298},  {12, -28, 298}, {12, -32, 298}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(out[size_t(i)].pos.x, expected[i].x) << i;
    EXPECT_EQ(out[size_t(i)].pos.y, expected[i].y) << i;
    EXPECT_EQ(out[size_t(i)].pos.z, expected[i].z) << i;
    EXPECT_EQ(out[size_t(i)].normal.z, -1.0f);
  }
  // Room is counted in quads, not vertices.
  block.WriteQuads(out.data(), 1);  // the caller's room is respected
  EXPECT_EQ(block.quadCount, 1);
  block.WriteQuads(nullptr, 4);
  EXPECT_EQ(block.quadCount, 0);
}

TEST(GreetsBlock, CubeIndicesDrawEachFaceAsTwoTriangles) {
  const std::vector<uint32_t> indices = GenerateCubeIndicesFaceted(512);
  // 512 cubes of 6 faces make 3072 quads, at 6 indices each; the last quad is number 3071.
  ASSERT_EQ(indices.size(), 18432u);
  const uint32_t firstQuad[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(indices[size_t(i)], firstQuad[i]);
  EXPECT_EQ(indices.back(), 4u * 3071u + 3u);
}

}  // namespace
}  // namespace kelv
