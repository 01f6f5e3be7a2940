// orvane-text: renders lines of text, centred, as white anti-aliased glyphs on transparent black
// (premultiplied, so the picture can be added or blended as it stands).
//
//   orvane-text OUT.png WIDTH HEIGHT FONT.ttf PIXEL_SIZE LINE [LINE ...]

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "png.hpp"

using kelv::assets::Image;

namespace {

// Decodes UTF-8 into code points; a malformed byte stands for itself.
std::vector<uint32_t> Decode(const std::string& text) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = uint8_t(text[i]);
    // Continuation bytes the lead announces: 0xE2 gives 2. ASCII and stray 0x80 to 0xBF bytes give
    // 0 and are passed through below, as is a lead whose sequence would run past the end of the
    // text.
    const size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra >= text.size()) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits, 5, 4 or 3 of them for 1, 2 or 3 extra bytes. E2 82
    // AC goes 0x2, 0x82, 0x20AC.
    uint32_t cp = lead & (0x3F >> extra);
    for (size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (uint8_t(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

// Horizontal advance of a line in pixels, kerning included.
long LineWidth(FT_Face face, const std::vector<uint32_t>& line) {
  long width = 0;
  FT_UInt previous = 0;
  for (uint32_t cp : line) {
    const FT_UInt glyph = FT_Get_Char_Index(face, cp);
    // Glyph 0 is the font's missing glyph; it takes no part in kerning, and neither does the first
    // glyph of a line.
    if (previous && glyph && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
      // FreeType gives 26.6 fixed point, so the shift drops the fraction: 645 becomes 10 pixels.
      width += kern.x >> 6;
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT) == 0) width += face->glyph->advance.x >> 6;
    previous = glyph;
  }
  return width;
}

// Moves the pen by the same whole-pixel steps as LineWidth; the two must stay in step or centred
// lines drift.
void DrawLine(FT_Face face, const std::vector<uint32_t>& line, long penX, long baseline, Image& image) {
  FT_UInt previous = 0;
  for (uint32_t cp : line) {
    const FT_UInt glyph = FT_Get_Char_Index(face, cp);
    if (previous && glyph && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
      penX += kern.x >> 6;
    }
    previous = glyph;
    if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const long x = penX + slot->bitmap_left + long(col);
        // bitmap_top counts upwards from the baseline while y grows downwards: baseline 64 and top
        // 30 put row 0 at y 34.
        const long y = baseline - slot->bitmap_top + long(row);
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
        const uint8_t coverage = bitmap.buffer[row * bitmap.pitch + col];
        uint8_t* pixel = image.At(int(x), int(y));
        // Neighbouring glyph boxes can overlap after kerning; taking the maximum keeps a box's
        // empty corner from erasing ink already drawn.
        const uint8_t v = std::max(pixel[3], coverage);
        pixel[0] = pixel[1] = pixel[2] = pixel[3] = v;
      }
    }
    penX += slot->advance.x >> 6;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Seven arguments mean at least one LINE, so lines.size() - 1 below cannot wrap.
  if (argc < 7) {
    std::fprintf(stderr, "usage: orvane-text OUT.png WIDTH HEIGHT FONT.ttf PIXEL_SIZE LINE [LINE ...]\n");
    return 2;
  }
  const int width = std::atoi(argv[2]);
  const int height = std::atoi(argv[3]);
  const int pixelSize = std::atoi(argv[5]);
  // atoi yields 0 for text that is not a number, which is refused here too.
  if (width <= 0 || height <= 0 || pixelSize <= 0) {
    std::fprintf(stderr, "orvane-text: sizes must be positive\n");
    return 2;
  }

  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[4], 0, &face) != 0) {
    std::fprintf(stderr, "orvane-text: cannot open font %s\n", argv[4]);
    return 1;
  }
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize));

  std::vector<std::vector<uint32_t>> lines;
  for (int i = 6; i < argc; ++i) lines.push_back(Decode(argv[i]));
  const long ascender = face->size->metrics.ascender >> 6;
  const long descender = face->size->metrics.descender >> 6;  // negative
  const long lineHeight = face->size->metrics.height >> 6;
  const long blockHeight = (ascender - descender) + lineHeight * long(lines.size() - 1);

  Image image(width, height);
  // With ascender 38, descender -10, line height 50 and 3 lines, the block is 148 high; in a 200
  // pixel image the first baseline is 26 + 38 = 64.
  long baseline = (height - blockHeight) / 2 + ascender;
  for (const auto& line : lines) {
    // A line wider than the image starts at a negative x, and DrawLine clips both ends.
    DrawLine(face, line, (width - LineWidth(face, line)) / 2, baseline, image);
    baseline += lineHeight;
  }

  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return kelv::assets::WritePng(argv[1], image) ? 0 : 1;
}
