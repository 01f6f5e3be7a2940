// orvane-greets: draws the greetings picture — five strips of seven pixel rows, at picture rows 0, 10,
// 19, 29 and 38, each spelling a line in a 5x7 pixel font as black pixels on opaque white. The plexus
// effect turns every lit pixel of a strip into a square of its greetings wall.
//
//   orvane-greets OUT.png LINE1 LINE2 LINE3 LINE4 LINE5

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "png.hpp"

using kelv::assets::Image;

namespace {

constexpr int GLYPH_W = 5;
constexpr int GLYPH_H = 7;
// Each glyph cell is five lit columns plus one blank, so neighbouring letters never touch.
constexpr int ADVANCE = GLYPH_W + 1;
// Each strip covers GLYPH_H rows from its start: 0-6, 10-16, 19-25, 29-35 and 38-44, which leaves
// gaps of three, two, three and two blank rows.
constexpr int STRIP_ROWS[5] = {0, 10, 19, 29, 38};
constexpr int PICTURE_H = 45;   // the last strip ends at row 44
// 438 * 7 is 3066, while 439 * 7 would be 3073 and no longer fit.
constexpr int MAX_WIDTH = 438;  // the wall holds at most 3072 squares: width * 7 <= 3072

// Every row string must hold at least GLYPH_W characters, because the drawing loop indexes all
// five columns without checking the length.
struct Glyph {
  char ch;
  const char* rows[GLYPH_H];
};

// A plain 5x7 font: '#' is a lit pixel.
const Glyph FONT[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'&', {" ##  ", "#  # ", "# #  ", " #   ", "# # #", "#  # ", " ## #"}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {' ', {"     ", "     ", "     ", "     ", "     ", "     ", "     "}},
};

// Scans FONT for the upper-case form of the character, so small letters draw as capitals. The cast
// matters because toupper is undefined for negative char values other than EOF. Returns null when
// the font has no such glyph.
const Glyph* Find(char ch) {
  ch = char(std::toupper(static_cast<unsigned char>(ch)));
  for (const Glyph& g : FONT)
    if (g.ch == ch) return &g;
  return nullptr;
}

// Drops the blank column after the last glyph: two characters take 2 * 6 - 1 = 11 columns. An
// empty line is 0, not -1.
int LineWidth(const std::string& line) {
  return line.empty() ? 0 : int(line.size()) * ADVANCE - 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The program name, the output path and five lines make seven; a blank strip still needs an
  // empty argument.
  if (argc != 7) {
    std::fprintf(stderr, "usage: orvane-greets OUT.png LINE1 LINE2 LINE3 LINE4 LINE5\n");
    return 2;
  }
  // Starting at 1 keeps the picture from having zero width when all five lines are empty.
  int width = 1;
  for (int s = 0; s < 5; ++s) {
    // Checking every character before anything is drawn is what lets the drawing loop use the
    // result of Find without a null test.
    for (const char* c = argv[2 + s]; *c; ++c) {
      if (!Find(*c)) {
        std::fprintf(stderr, "orvane-greets: no glyph for '%c'\n", *c);
        return 2;
      }
    }
    width = std::max(width, LineWidth(argv[2 + s]));
  }
  if (width > MAX_WIDTH) {
    std::fprintf(stderr, "orvane-greets: the longest line is %d pixels wide, at most %d fit\n", width, MAX_WIDTH);
    return 2;
  }

  Image image(width, PICTURE_H);
  // Filling all four bytes also sets alpha to 255, so drawing only has to clear the colour.
  std::memset(image.rgba.data(), 0xFF, image.rgba.size());
  for (int s = 0; s < 5; ++s) {
    const std::string line = argv[2 + s];
    // Non-empty widths differ by multiples of 6, so the halving is exact: with a longest line of
    // 29, an 11-column line starts at 9.
    int x = (width - LineWidth(line)) / 2;  // centred, so the words sit in the middle of the wall
    for (char ch : line) {
      const Glyph* glyph = Find(ch);
      for (int row = 0; row < GLYPH_H; ++row)
        for (int col = 0; col < GLYPH_W; ++col)
          if (glyph->rows[row][col] == '#') {
            // At does no bounds check. The column stays inside because width is that of the
            // longest line, and the lowest row is 38 + 6 = 44.
            uint8_t* p = image.At(x + col, STRIP_ROWS[s] + row);
            p[0] = p[1] = p[2] = 0;  // alpha stays opaque
          }
      x += ADVANCE;
    }
  }
  // A failed write exits with 1, bad arguments with 2; WritePng has already printed the reason.
  return kelv::assets::WritePng(argv[1], image) ? 0 : 1;
}
