/*
 * Checks how a parse error is traced back to a file, line and column. Each reading object makes
 * itself the current one while it lives and hands back to the previous one at the end of its
 * scope, so scopes and declaration order matter in these tests.
 */
#include <gtest/gtest.h>

#include "parser/input_buffer.hpp"
#include "parser/settings_reader.hpp"

namespace kelv::parser {
namespace {

std::string WhereReadingFails(const char* name, std::string_view text) {
  ReadingFile reading(name, text);
  try {
    ReadSettingsText<CameraSettings>(text);
  } catch (const ParseExpcetion& e) {
    // The reading object is still alive inside the handler; the place itself comes from the
    // exception.
    return e.Where();
  }
  return "no error";
}

TEST(ReadingFile, ErrorsNameTheFileLineAndColumn) {
  // Columns count from 1 and mark where reading stopped: the bad value x itself, the character
  // after the colon of an unknown key, and one past the end of a text that runs out.
  EXPECT_EQ(WhereReadingFails("config/a.gb", "{\n  fov: 1.0;\n  near_plane: x;\n}"), "config/a.gb:3:15");
  EXPECT_EQ(WhereReadingFails("config/b.gb", "{\n  fvo: 1.0;\n}"), "config/b.gb:2:7");
  EXPECT_EQ(WhereReadingFails("config/c.gb", "{ fov: 1.0"), "config/c.gb:1:11");
}

TEST(ReadingFile, APartReadInABufferOfItsOwnNamesLinesOfTheWholeFile) {
  const std::string_view whole = "a\nnamespace x {\n  b\n  c\n}";
  ReadingFile reading("config/scratch.bb", whole);
  const std::string_view block = whole.substr(whole.find('{') + 1);
  ReadingFile part(block);
  EXPECT_EQ(part.Describe(block.find('c')), "config/scratch.bb:4:3");
  {
    ReadingFile stranger(std::string_view("elsewhere"));
    EXPECT_EQ(stranger.Describe(2), "config/scratch.bb") << "not a part of the file: the file alone";
  }
  EXPECT_EQ(ReadingFile::Current(), &part);
}

TEST(ReadingFile, OutsideAnyFileTheErrorHasNoPlaceAndNestingRestores) {
  try {
    ReadSettingsText<CameraSettings>("{ fov: x; }");
    FAIL();
  } catch (const ParseExpcetion& e) {
    EXPECT_EQ(e.Where(), "");
    EXPECT_STREQ(e.what(), "parser::ParseFloat");
  }
  {
    ReadingFile outer("outer.gb", "{}");
    { ReadingFile inner("inner.gb", ""); }
    EXPECT_EQ(ReadingFile::Current()->Describe(1), "outer.gb:1:2");
    ReadingFile pieces("pieces.bb", "");
    EXPECT_EQ(ReadingFile::Current()->Describe(7), "pieces.bb");
  }
  EXPECT_EQ(ReadingFile::Current(), nullptr);
}

}  // namespace
}  // namespace kelv::parser
