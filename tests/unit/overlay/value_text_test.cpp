/*
 * Checks that ReplaceValue can put a new value into a declaration in blackboard source text. One
 * table holds texts it must edit, the other texts it must refuse. An edited text is compared
 * whole, then loaded into a Blackboard, whose track gives its startValue back through ValueText
 * for comparison with what was written.
 */
#include <gtest/gtest.h>

#include <string>

#include "blackboard/blackboard.hpp"
#include "overlay/value_text.hpp"

namespace kelv {
namespace {

// Each case: a source text, the value to write, and the text expected after: only the value's
// bytes differ. The result must read back, through the blackboard itself, to the new value.
struct WriteBack {
  const char* what;
  const char* type;
  // Dotted path with the innermost namespace first: x in inner, itself inside outer, is
  // "inner.outer.x".
  const char* name;
  // Owns its characters, so the text built by ValueText lives as long as the table; the other
  // fields point at literals.
  std::string value;
  const char* before;
  const char* after;
};

TEST(ValueWriteBack, ChangesOnlyTheValuesBytes) {
  const WriteBack cases[] = {
      {"a float", "float", "plexus.scale", ValueText(2.5f),
       "namespace plexus\n{\n  float base = 40.0;\n  float scale = 160.0;\n}\n",
       "namespace plexus\n{\n  float base = 40.0;\n  float scale = 2.5;\n}\n"},
      {"a vector", "vec3", "plexus.camPos", ValueText(vec3{1, -2.25f, 300}),
       "namespace plexus {\n  vec3 camPos = {0, 150, -1350};\n  vec3 lookAt = {0, 0, 0};\n}\n",
       "namespace plexus {\n  vec3 camPos = {1.0, -2.25, 300.0};\n  vec3 lookAt = {0, 0, 0};\n}\n"},
      {"odd spacing and an expression naming it", "float", "intro.size", ValueText(0.125f),
       "namespace intro{expr fade='size * t';\n\tfloat   size\t=\n   3.0   ;float after=1.0;}",
       "namespace intro{expr fade='size * t';\n\tfloat   size\t=\n   0.125   ;float after=1.0;}"},
      {"the same name in two namespaces", "float", "b.base", ValueText(7.0f),
       "namespace a { float base = 1.0; }\nnamespace b { float base = 2.0; }\n",
       "namespace a { float base = 1.0; }\nnamespace b { float base = 7.0; }\n"},
      {"a nested namespace (innermost first)", "float", "inner.outer.x", ValueText(-1.0f),
       "namespace outer { float x = 1.0; namespace inner { float x = 2.0; } }",
       "namespace outer { float x = 1.0; namespace inner { float x = -1.0; } }"},
  };
  for (const WriteBack& c : cases) {
    // ReplaceValue edits in place, so each case works on its own copy.
    std::string text = c.before, error;
    ASSERT_TRUE(ReplaceValue(text, c.type, c.name, c.value, error)) << c.what << ": " << error;
    EXPECT_EQ(text, c.after) << c.what;
    Blackboard reread;
    ASSERT_TRUE(reread.LoadFromMemory(text, nullptr)) << c.what;
    // The track type is a template argument, so the string picks the branch. Anything but "float"
    // is looked up as vec3; a case of a third type needs a branch of its own.
    if (std::string(c.type) == "float") {
      // Fatal on null, because the next line dereferences the track.
      ASSERT_NE(reread.FindTrack<float>(c.name), nullptr) << c.what;
      EXPECT_EQ(ValueText(reread.FindTrack<float>(c.name)->startValue), c.value) << c.what;
    } else {
      ASSERT_NE(reread.FindTrack<vec3>(c.name), nullptr) << c.what;
      EXPECT_EQ(ValueText(reread.FindTrack<vec3>(c.name)->startValue), c.value) << c.what;
    }
  }
}

// What cannot be written leaves the text as it was and says why.
TEST(ValueWriteBack, RefusesWithoutTouchingTheText) {
  struct Refusal {
    const char* what;
    const char* type;
    const char* name;
    const char* text;
  };
  const Refusal cases[] = {
      {"a name nowhere declared", "float", "plexus.missing", "namespace plexus { float base = 1.0; }"},
      {"another type under the name", "float", "plexus.base", "namespace plexus { vec3 base = {1, 2, 3}; }"},
      {"a text that stops reading", "float", "plexus.base", "namespace plexus { float base = 1.0 "},
  };
  for (const Refusal& c : cases) {
    std::string text = c.text, error;
    // "2.0" is a well-formed float, so the refusal has to come from the text or the declaration,
    // not from the value.
    EXPECT_FALSE(ReplaceValue(text, c.type, c.name, "2.0", error)) << c.what;
    EXPECT_EQ(text, c.text) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
}  // namespace kelv
