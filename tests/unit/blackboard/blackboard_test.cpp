/*
 * Checks the Blackboard, a store of named values that are constants or sampled curves, together
 * with named expressions evaluated at a given time. Text declarations are parsed first, and a
 * binary data file may then replace them with tracks; readers look values up by qualified name and
 * type. The tests pin what each kind of failure leaves behind: a failed load keeps what it had
 * parsed, a refused reload keeps the old values, and a damaged data file adds no tracks. The last
 * part covers the header generated from the constants and the creation of the global instance.
 */
#include "blackboard/blackboard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/kelv.hpp"
#include "common/temp_folder.hpp"
#include "parser/input_buffer.hpp"
#include "unit/blackboard/blackboard_test_util.hpp"

namespace kelv {
namespace {

using test::CaptureSink;
using test::DataFileBuilder;

// The kind letter selects the getter, and values with fewer than four components are padded with
// zeros in expected.
struct DeclarationCase {
  const char* text;
  char kind;  // i f 2 3 4 e
  const char* name;
  vec4 expected;
};

// Widens each type to a vec4 so that one table can hold them all. Expressions are evaluated at t =
// 1, which turns "t * 3" into 3 and a fade from 0 to 2 into 0.5; the float getter is asked at time
// 0.
vec4 Read(const Blackboard& bb, char kind, const char* name) {
  switch (kind) {
    case 'i': return {float(bb.GetInt(name)), 0, 0, 0};
    case 'f': return {bb.GetFloat(name, 0), 0, 0, 0};
    case '2': { const vec2 v = bb.GetVec2(name); return {v.x, v.y, 0, 0}; }
    case '3': { const vec3 v = bb.GetVec3(name); return {v.x, v.y, v.z, 0}; }
    case '4': return bb.GetVec4(name);
    default: return {bb.GetExpr(name, 1), 0, 0, 0};
  }
}

// Qualified names are built from the innermost namespace outwards, so n inside b inside a is
// "b.a.n". Closing a namespace drops its part again, and a repeated declaration overwrites the
// earlier one.
TEST(Blackboard, ReadsDeclarationsInNamespaces) {
  const DeclarationCase cases[] = {
      {"namespace x { float a = 1.5; }", 'f', "x.a", {1.5f, 0, 0, 0}},
      {"namespace a { namespace b { int n = 3; } }", 'i', "b.a.n", {3, 0, 0, 0}},
      {"namespace a{namespace b{}int m=4;}", 'i', "a.m", {4, 0, 0, 0}},
      {"\tint\r\ni\n=\t-7 ;  ", 'i', "i", {-7, 0, 0, 0}},
      {"vec2 v = {1, 2};", '2', "v", {1, 2, 0, 0}},
      {"vec3 c={1,0.5,0};", '3', "c", {1, 0.5f, 0, 0}},
      {"vec4 q = { 1 , 2 , 3 , -4 } ;", '4', "q", {1, 2, 3, -4}},
      {"float a = 1; float a = 2;", 'f', "a", {2, 0, 0, 0}},
      {"namespace n { expr e = \"lfade_in(0, 2, t)\"; }", 'e', "n.e", {0.5f, 0, 0, 0}},
      {"expr e = 't * 3';", 'e', "e", {3, 0, 0, 0}},
      // Braces inside a quoted text count when matching the namespace's braces.
      {"namespace n { expr e = '{}'; } float after = 4;", 'f', "after", {4, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Blackboard bb;
    EXPECT_TRUE(bb.LoadFromMemory(c.text, nullptr)) << c.text;
    const vec4 v = Read(bb, c.kind, c.name);
    EXPECT_FLOAT_EQ(v.x, c.expected.x) << c.text;
    EXPECT_FLOAT_EQ(v.y, c.expected.y) << c.text;
    EXPECT_FLOAT_EQ(v.z, c.expected.z) << c.text;
    EXPECT_FLOAT_EQ(v.w, c.expected.w) << c.text;
  }
}

TEST(Blackboard, DeclaredValueHoldsAtAnyTime) {
  Blackboard bb;
  ASSERT_TRUE(bb.LoadFromMemory("namespace x { float a = 1.5; }", nullptr));
  // A declared value is a constant, so times before zero and far beyond any curve must read the
  // same.
  for (float t : {-5.0f, 0.0f, 0.25f, 1e6f}) EXPECT_FLOAT_EQ(bb.GetFloat("x.a", t), 1.5f);
}

// These errors in statement structure are reported by returning false, unlike a malformed value or
// text that ends too early, which throws.
TEST(Blackboard, RejectsMalformedStatements) {
  const char* cases[] = {
      "float a 1;",                    // no "="
      "float a = 1 x",                 // no ";"
      "namespace x float a = 1;",      // no "{"
      "namespace x { float a = 1;",    // no "}"
      "vector v = {1, 2};",            // unknown keyword
      "= 5;",                          // empty keyword
      "float a = 1;}",                 // stray "}" reads as an empty keyword
  };
  for (const char* text : cases) {
    Blackboard bb;
    EXPECT_FALSE(bb.LoadFromMemory(text, nullptr)) << text;
  }
}

TEST(Blackboard, UnknownKeywordIsAnErrorAndKeepsEarlierValues) {
  // The sink has to exist before the load, because the line is logged while the text is being
  // parsed.
  CaptureSink sink;
  Blackboard bb;
  EXPECT_FALSE(bb.LoadFromMemory("float a = 1; colour c = 2;", nullptr));
  EXPECT_TRUE(sink.Has(Error, "unknown keyword"));
  // Statements take effect as they are read, so a plain load that fails halfway still leaves the
  // ones before the error.
  EXPECT_FLOAT_EQ(bb.GetFloat("a", 0), 1);
}

// Value parsers and the input buffer throw, and LoadFromMemory lets the exception through to its
// caller. The message names the function that gave up: "{1, 2}" for a vec3 fails in ParseFloat,
// where the third number was expected.
TEST(Blackboard, MalformedValuesThrowTheParserMessage) {
  const std::pair<const char*, const char*> cases[] = {
      {"float a = 1", "parser::InputBuffer::Get"},
      {"float a", "parser::InputBuffer::Get"},
      {"float a = x;", "parser::ParseFloat"},
      {"int a = ;", "parser::ParseInt"},
      {"vec3 a = {1, 2};", "parser::ParseFloat"},
      {"expr e = 1;", "parser::InputBuffer::SkipUntilOneOf"},
  };
  for (const auto& [text, message] : cases) {
    Blackboard bb;
    try {
      bb.LoadFromMemory(text, nullptr);
      // Without this, a load that simply returned would pass unnoticed.
      ADD_FAILURE() << "no exception for " << text;
    } catch (const parser::ParseExpcetion& e) {
      EXPECT_STREQ(e.what(), message) << text;
    }
  }
}

// The braces balance, so the nesting depth is the sole reason to refuse the text.
TEST(Blackboard, DeepNestingFailsInsteadOfExhaustingTheStack) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "namespace n{";
  text += std::string(5000, '}');
  Blackboard bb;
  EXPECT_FALSE(bb.LoadFromMemory(text, nullptr));
}

// Empty text counts as success but does not clear the store, whereas any non-empty text that loads
// replaces the old content.
TEST(Blackboard, EmptyTextChangesNothing) {
  Blackboard bb;
  ASSERT_TRUE(bb.LoadFromMemory("int n = 2;", nullptr));
  EXPECT_TRUE(bb.LoadFromMemory("", nullptr));
  EXPECT_EQ(bb.GetInt("n"), 2);
}

TEST(Blackboard, ReloadReplacesEveryValue) {
  Blackboard bb;
  ASSERT_TRUE(bb.LoadFromMemory("int n = 2; expr e = '1';", nullptr));
  ASSERT_TRUE(bb.LoadFromMemory("int m = 3;", nullptr));
  // The values are gone, not just hidden: neither the track nor the expression of the first load
  // can be found after the second.
  EXPECT_EQ(bb.FindTrack<int32_t>("n"), nullptr);
  EXPECT_EQ(bb.FindExpression("e"), nullptr);
  EXPECT_EQ(bb.GetInt("m"), 3);
}

// Lookups are separate for each type and for expressions, so an existing name asked for as the
// wrong kind counts as missing. Each miss reads as zero and is logged.
TEST(Blackboard, MissingNamesLogAndReadAsZero) {
  CaptureSink sink;
  Blackboard bb;
  ASSERT_TRUE(bb.LoadFromMemory("float a = 1; vec3 v = {1, 2, 3};", nullptr));
  EXPECT_EQ(bb.GetFloat("b", 0), 0);
  EXPECT_EQ(bb.GetInt("a"), 0);  // a float is not an int
  const vec3 v = bb.GetVec3("a");
  EXPECT_TRUE(v.x == 0 && v.y == 0 && v.z == 0);
  EXPECT_EQ(bb.GetExpr("a", 1), 0);
  EXPECT_TRUE(sink.Has(Error, "Unknown variable: b"));
  EXPECT_TRUE(sink.Has(Error, "Unknown variable: a"));
  EXPECT_TRUE(sink.Has(Error, "Unknown expression: a"));
  // Asked again every frame, a missing name is not reported again.
  const size_t reported = sink.entries.size();
  EXPECT_EQ(bb.GetFloat("b", 0), 0);
  EXPECT_EQ(bb.GetExpr("a", 1), 0);
  EXPECT_EQ(sink.entries.size(), reported);
}

// A bad character costs a warning, not the load. The tokens before "$" remain, so at t = 4 the
// expression still gives 4 * 2 = 8.
TEST(Blackboard, ExpressionThatFailsToTokenizeKeepsItsFirstTokens) {
  CaptureSink sink;
  Blackboard bb;
  ASSERT_TRUE(bb.LoadFromMemory("expr e = 't * 2 $';", nullptr));
  EXPECT_TRUE(sink.Has(Warning, "Error tokenizing stringt * 2 $"));
  EXPECT_FLOAT_EQ(bb.GetExpr("e", 4), 8);
}

// An unclosed "(" cannot be evaluated as meant. A start-up load warns with the place and the name,
// and keeps the expression with the value its rules give; a reload refuses the whole text.
TEST(Blackboard, AnUnclosedParenthesisWarnsAtStartUpAndFailsAReload) {
  const std::string text = "float a = 1;\nnamespace intro {\n  expr d = '0.45 + 0.35 * sin(t * 1.7';\n}\n";
  const std::string reason = "expression intro.d leaves a \"(\" unclosed: '0.45 + 0.35 * sin(t * 1.7'";
  {
    CaptureSink sink;
    Blackboard bb;
    // Tells the parser which file the text belongs to, so the warning can give a place. The quote
    // of d is the twelfth character of the third line, hence 3:12.
    parser::ReadingFile reading("config/scratch.bb", text);
    ASSERT_TRUE(bb.LoadFromMemory(text, nullptr));
    EXPECT_TRUE(sink.Has(Warning, "orvane: config/scratch.bb:3:12: " + reason +
                                      " (it is evaluated as if the \"(\" were not there)"))
        << (sink.entries.empty() ? "no log line" : sink.entries.back().second);
    // With the parenthesis ignored, sin is not applied either: at t = 1 the result is 0.45 + 0.35
    // * 1.7 = 1.045.
    EXPECT_FLOAT_EQ(bb.GetExpr("intro.d", 1), 0.45f + 0.35f * 1.7f);
  }
  Blackboard bb;
  ASSERT_TRUE(bb.LoadFromMemory("float a = 2;", nullptr));
  Blackboard::ParseFailure failure;
  EXPECT_FALSE(bb.Reload(text, nullptr, &failure));
  // The offset points at the opening quote, the same place that the warning above gives as line
  // and column.
  EXPECT_EQ(failure.offset, text.find('\''));
  EXPECT_EQ(failure.reason, reason);
  // A refused reload is all or nothing: the text's own "float a = 1" came before the bad
  // expression and still must not replace the 2.
  EXPECT_FLOAT_EQ(bb.GetFloat("a", 0), 2.0f);
  EXPECT_EQ(bb.FindExpression("intro.d"), nullptr);

  CaptureSink sink;
  EXPECT_TRUE(bb.Reload("expr d = '0.45 + 0.35 * sin(t * 1.7)'; expr e = '1 + 2)';", nullptr, &failure));
  EXPECT_TRUE(sink.entries.empty()) << "closed, and a \")\" that closes nothing is the evaluator's to read";
}

// Clients are told apart by address, so each needs a distinct object that lives as long as it
// asks. The first question after a successful load answers true, and later ones false until the
// next load.
TEST(Blackboard, IsDirtyOncePerClientAndLoad) {
  Blackboard bb;
  int a = 0, b = 0;
  ASSERT_TRUE(bb.LoadFromMemory("int n = 1;", nullptr));
  EXPECT_TRUE(bb.IsDirty(&a));
  EXPECT_FALSE(bb.IsDirty(&a));
  EXPECT_TRUE(bb.IsDirty(&b));
  EXPECT_FALSE(bb.LoadFromMemory("bogus", nullptr));  // a failed load keeps what clients were told
  EXPECT_FALSE(bb.IsDirty(&a));
  ASSERT_TRUE(bb.LoadFromMemory("int n = 2;", nullptr));
  EXPECT_TRUE(bb.IsDirty(&a));
  EXPECT_FALSE(bb.IsDirty(&a));
}

// --- sampled tracks ----------------------------------------------------------------------------

struct TrackCase {
  float startTime, endTime, step, t, expected;
};

TEST(Track, SamplesAtEndsAndBetween) {
  const TrackCase cases[] = {
      {0, 2, 0.5f, 0.25f, 0.5f}, {0, 2, 0.5f, 10, 4},   {0, 2, 0.5f, -1, 0},    {0, 2, 0.5f, 0, 0},
      {0, 2, 0.5f, 2, 4},        {0, 2, 0.5f, 1.1f, 2.2f},
      {1, 3, 0.5f, 0.5f, -7},    {1, 3, 0.5f, 1, -7},   {1, 3, 0.5f, 3, 9},     {1, 3, 0.5f, 2, 2},
      {1, 3, 0.5f, 1.25f, 0.5f},
      {1, 0, 0.5f, 0.5f, 0},     // no end time: before the start it is the first sample
      {0, 2, 0, 1, 4},           // odd steps stay inside the samples
      {0, 2, -0.5f, 1, 0},
      {0, 2, 0.5f, std::numeric_limits<float>::quiet_NaN(), 0},
      {0, 2, 0.5f, 1e30f, 4},
  };
  for (const auto& c : cases) {
    Track<float> track;
    // -7 and 9 do not occur among the samples, so a result shows whether it came from the limits
    // or from the curve.
    track.startValue = -7;
    track.endValue = 9;
    track.startTime = c.startTime;
    track.endTime = c.endTime;
    track.step = c.step;
    track.samples = {0, 1, 2, 3, 4};
    EXPECT_FLOAT_EQ(track.Evaluate(c.t), c.expected)
        << "start " << c.startTime << " end " << c.endTime << " step " << c.step << " t " << c.t;
  }
}

// No step is set, so one sample covers one unit of time. At 1.75 the value lies three quarters of
// the way from -10 to 10, which is 5.
TEST(Track, IntSamplesInterpolateAndTruncate) {
  Track<int32_t> track;
  track.samples = {0, -10, 10};
  EXPECT_EQ(track.Evaluate(0.55f), -5);  // -5.5 truncates toward zero
  EXPECT_EQ(track.Evaluate(1.5f), 0);
  EXPECT_EQ(track.Evaluate(1.75f), 5);
}

TEST(Track, VectorSamplesInterpolatePerComponent) {
  Track<vec3> track;
  track.samples = {{0, 10, 100}, {2, 20, 300}};
  // A quarter of the way from the first sample to the second, worked out separately for x, y and
  // z.
  const vec3 v = track.Evaluate(0.25f);
  EXPECT_FLOAT_EQ(v.x, 0.5f);
  EXPECT_FLOAT_EQ(v.y, 12.5f);
  EXPECT_FLOAT_EQ(v.z, 150);
}

// --- the data file -----------------------------------------------------------------------------

std::vector<char> SampleDataFile() {
  DataFileBuilder file;
  // Must match the number of entries below, the unknown one included.
  file.Int(4);
  file.FloatTrack("Beat-Lo", 0, 0, 0, 2, 0.5f, {0, 1, 2, 3, 4});
  file.Name("skipped").Int(9);  // no payload for an unknown type
  // A vec2 track: start {1, 2}, end {3, 4}, both times 0, step 1, then two samples. At 0.5 its y
  // is halfway between 0 and 20.
  file.Name("x.speed").Int(2).Floats({1, 2, 3, 4, 0, 0, 1}).Int(2).Floats({0, 0, 10, 20});
  file.Name("Beat-Hi").Int(3).Floats({1, 1, 1, 2, 2, 2, 0, 0, 1}).Int(0);
  return file.bytes;
}

TEST(BlackboardData, ReadsTracksOfEveryTypeAndReplacesDeclarations) {
  Blackboard bb;
  const std::vector<char> data = SampleDataFile();
  // The declaration is parsed before the data is applied, so the file wins when both define
  // x.speed.
  ASSERT_TRUE(bb.LoadFromMemory("namespace x { vec2 speed = {7, 7}; }", &data));
  EXPECT_FLOAT_EQ(bb.GetFloat("Beat-Lo", 0.25f), 0.5f);
  EXPECT_FLOAT_EQ(bb.GetFloat("Beat-Lo", 10), 4);
  const Track<vec2>* speed = bb.FindTrack<vec2>("x.speed");
  ASSERT_NE(speed, nullptr);
  EXPECT_FLOAT_EQ(speed->Evaluate(0.5f).y, 10);
  EXPECT_FLOAT_EQ(bb.GetVec2("x.speed").x, 0);  // the file's samples replace the declared {7, 7}
  // This track has no samples, so its start value {1, 1, 1} is what a reader gets.
  EXPECT_FLOAT_EQ(bb.GetVec3("Beat-Hi").z, 1);
  // The unknown type is passed over without a track, and the entries after it are still read from
  // the right place.
  EXPECT_EQ(bb.FindTrack<float>("skipped"), nullptr);
}

TEST(BlackboardData, NotReadWhenTheTextFailsToParse) {
  Blackboard bb;
  const std::vector<char> data = SampleDataFile();
  EXPECT_FALSE(bb.LoadFromMemory("bogus", &data));
  EXPECT_EQ(bb.FindTrack<float>("Beat-Lo"), nullptr);
}

// Tries each shorter prefix of the file, from no bytes up to one byte missing. The load itself
// succeeds and keeps the declarations.
TEST(BlackboardData, EveryTruncationIsSkippedWithAWarning) {
  const std::vector<char> full = SampleDataFile();
  for (size_t length = 0; length < full.size(); ++length) {
    // Cutting inside the trailing sample-free entry or its name still leaves a short file.
    CaptureSink sink;
    Blackboard bb;
    const std::vector<char> data(full.begin(), full.begin() + length);
    ASSERT_TRUE(bb.LoadFromMemory("float keep = 1;", &data));
    // Many of these prefixes contain the first track in full. It must be absent all the same,
    // because tracks count only once the whole file has been read.
    EXPECT_EQ(bb.FindTrack<float>("Beat-Lo"), nullptr) << length;
    EXPECT_FLOAT_EQ(bb.GetFloat("keep", 0), 1);
    // One damaged file gives exactly one warning, however early it breaks off.
    ASSERT_EQ(sink.entries.size(), 1u) << length;
    EXPECT_EQ(sink.entries[0].first, Warning);
  }
}

TEST(BlackboardData, CorruptCountsAreSkippedWithAWarning) {
  // Builds a one-track file whose stated name length and sample count may be lies: the bytes
  // present are always a three-letter name and two samples. With 0x40000001 samples of 4 bytes
  // each, a 32-bit size would wrap to 4 and appear to fit.
  const auto track = [](int32_t nameLength, int32_t sampleCount) {
    DataFileBuilder file;
    file.Int(1).Int(nameLength).Raw("abc", 3).Int(1).Floats({0, 0, 0, 1, 1}).Int(sampleCount).Floats({1, 2});
    return file.bytes;
  };
  const std::vector<std::vector<char>> cases = {
      DataFileBuilder().Int(-1).bytes,                               // negative entry count
      DataFileBuilder().Int(0x7fffffff).Name("a").Int(0).bytes,      // far more entries than bytes
      track(0x7fffffff, 2),                                          // name longer than the file
      track(-3, 2),                                                  // negative name length
      track(3, 0x7fffffff),                                          // far more samples than bytes
      track(3, 0x40000001),                                          // count x 4 wraps in 32 bits
      track(3, -1),                                                  // negative sample count
      track(3, 3),                                                   // one sample short
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    CaptureSink sink;
    Blackboard bb;
    EXPECT_FALSE(bb.ReadDataFile(cases[i])) << i;
    // A track must not be registered before its samples have been checked.
    EXPECT_EQ(bb.FindTrack<float>("abc"), nullptr) << i;
    EXPECT_TRUE(!sink.entries.empty() && sink.entries[0].first == Warning) << i;
  }
  // Shows that the cases above fail because of their counts and not their layout. At t = 1 with
  // step 1, the second sample, 2, is read.
  Blackboard bb;
  EXPECT_TRUE(bb.ReadDataFile(track(3, 2)));  // the well-formed one of the same shape
  EXPECT_FLOAT_EQ(bb.GetFloat("abc", 1), 2);
}

// --- the generated header ----------------------------------------------------------------------

TEST(BlackboardHeader, ListsConstantsButNotCurvesOrExpressions) {
  Blackboard bb;
  DataFileBuilder data;
  data.Int(1).FloatTrack("Beat-Lo", 0, 0, 0, 2, 0.5f, {0, 1});
  ASSERT_TRUE(bb.LoadFromMemory(
      "namespace a { namespace b { int n = 3; } } float f = -1.5; vec2 v = {1, 2}; vec3 w = {1, 2, 3};"
      "vec4 q = {1, 2, 3, 4}; expr e = 't';",
      &data.bytes));
  EXPECT_EQ(bb.GeneratedHeader(),
            "#pragma once\n\nnamespace kelv\n{\n  struct StaticBlackboard\n  {\n"
            "    static int b_a_n = 3;\n"
            "    static float f = -1.500000f;\n"
            "    static vec2 v = vec2{ 1.000000f, 2.000000f };\n"
            "    static vec3 w = vec3{ 1.000000f, 2.000000f, 3.000000f };\n"
            "    static vec4 q = vec4{ 1.000000f, 2.000000f, 3.000000f, 4.000000f };\n"
            "  };\n}\n");
}

// Provides an App with a chosen root folder and points g_App at it, so that code which looks up
// the root through the global writes into the test's folder.
class ScopedApp {
 public:
  explicit ScopedApp(const std::string& root) : _previous(g_App) {
    _app._appRoot = root;
    g_App = &_app;
  }
  ~ScopedApp() { g_App = _previous; }

 private:
  App _app;
  App* _previous;
};

// Loading writes the header as a side effect, in a folder named generated below the root. The
// folder is never created by the load, so its presence is what turns the output on.
TEST(BlackboardHeader, WrittenUnderTheAppRootOnlyWhereAGeneratedFolderExists) {
  namespace fs = std::filesystem;
  const fs::path root = test::TestFolder();
  ScopedApp app(root.string());
  const fs::path header = root / "generated" / "blackboard_static.hpp";

  Blackboard bb;
  // With the folder missing, the load must succeed and simply write nothing.
  ASSERT_TRUE(bb.LoadFromMemory("int n = 1;", nullptr));
  EXPECT_FALSE(fs::exists(header));

  fs::create_directories(root / "generated");
  EXPECT_FALSE(bb.LoadFromMemory("int n = 2; bogus", nullptr));  // written after a failed parse too
  // Opened in binary mode so that the comparison sees the bytes as they were written.
  std::ifstream in(header, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), bb.GeneratedHeader());
  // The new value 2 proves that the file reflects the statements read before the error, not the
  // earlier load.
  EXPECT_NE(text.str().find("static int n = 2;"), std::string::npos);
}

// Create works on the instance in g_Blackboard. It must return false without one, and also with
// one when there is no open archive to read the two files from.
TEST(BlackboardCreate, FailsWithoutInstanceOrArchive) {
  Blackboard* previous = g_Blackboard;
  g_Blackboard = nullptr;
  EXPECT_FALSE(Blackboard::Create("config/scratch.bb", "data/scratch.dat"));
  Blackboard bb;
  g_Blackboard = &bb;
  CaptureSink sink;
  EXPECT_FALSE(Blackboard::Create("config/scratch.bb", "data/scratch.dat"));  // no archive open
  // Restored before bb goes out of scope, since the global would otherwise point at a destroyed
  // object.
  g_Blackboard = previous;
}

}  // namespace
}  // namespace kelv
