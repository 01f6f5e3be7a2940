/*
 * Pins down how InputBuffer and the value parsers built on it read text: which bytes a call
 * consumes, what it returns and where a failure leaves the cursor. Most parser tests walk a table
 * and build a fresh buffer for each row. They check Position() beside the value or the thrown
 * message, so reading too far fails even when the value is right. The message names the function
 * that threw, which tells a parser's own refusal from a cursor call beneath it running out of
 * input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "parser/input_buffer.hpp"
#include "parser/value_parsers.hpp"
#include "unit/parser/parse_test_util.hpp"

namespace kelv::parser {
namespace {

// --- the cursor ------------------------------------------------------------------------------------

TEST(InputBufferTest, GetConsumesEvenOnMismatchAndThrowsAtEnd) {
  // Get('x') returns false yet still moves past 'a', which is why the next call meets 'b'.
  InputBuffer in("ab");
  EXPECT_FALSE(in.Get('x'));
  EXPECT_TRUE(in.Get('b'));
  EXPECT_TRUE(in.AtEnd());
  // At the end both calls throw instead of returning false, and the cursor stays at 2.
  EXPECT_EQ(ThrownMessage([&] { in.Get('}'); }), "parser::InputBuffer::Get");
  EXPECT_EQ(ThrownMessage([&] { in.Consume(); }), "parser::InputBuffer::Consume");
  EXPECT_EQ(in.Position(), 2u);
}

TEST(InputBufferTest, SkipWhitespaceStopsAtVerticalTabAndFormFeed) {
  // Space, tab, CR and LF are skipped, 4 bytes in all. std::isspace would also accept \v and \f
  // and carry the cursor to 5.
  for (const char* text : {" \t\r\n\vx", " \t\r\n\fx"}) {
    InputBuffer in(text);
    in.SkipWhitespace();
    EXPECT_EQ(in.Position(), 4u) << text;
  }
  // Running out of input while skipping is no error, so trailing blanks need no special case.
  InputBuffer blank(" \n");
  blank.SkipWhitespace();
  EXPECT_TRUE(blank.AtEnd());
}

TEST(InputBufferTest, SkipUntilConsumesTheByteOrReportsTheEnd) {
  // The colon at index 2 is consumed too, so the cursor lands on 3, the byte after it.
  InputBuffer in("ab:cd");
  in.SkipUntil(':');
  EXPECT_EQ(in.Position(), 3u);

  bool ok = false;
  in.SkipUntil('d', &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(in.AtEnd());

  // With an ok pointer a missing byte is reported instead of thrown, but the rest of the input is
  // still consumed.
  InputBuffer missing("abc");
  missing.SkipUntil(':', &ok);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(missing.AtEnd());
  InputBuffer missingThrows("abc");
  EXPECT_EQ(ThrownMessage([&] { missingThrows.SkipUntil(':'); }), "parser::InputBuffer::SkipUntil");
}

TEST(InputBufferTest, SkipUntilOneOfReturnsTheByteFound) {
  // The second search starts at 'z', after the quote found first. It consumes the last byte, so a
  // third search has nothing left and throws.
  InputBuffer in("xy'z\"");
  EXPECT_EQ(in.SkipUntilOneOf("\"'"), '\'');
  EXPECT_EQ(in.Position(), 3u);
  EXPECT_EQ(in.SkipUntilOneOf("\"'"), '"');
  EXPECT_EQ(ThrownMessage([&] { in.SkipUntilOneOf("\"'"); }), "parser::InputBuffer::SkipUntilOneOf");
}

TEST(InputBufferTest, SubStrChecksTheRangeAndKeepsThePosition) {
  // The cursor is moved to 1 first to show that offsets count from the start of the buffer:
  // SubStr(1, 4) gives "ello", not text counted from the cursor.
  InputBuffer in("hello");
  in.Consume();
  bool ok = false;
  EXPECT_EQ(in.SubStr(1, 4, &ok), "ello");
  EXPECT_TRUE(ok);
  // An empty range right at the end is allowed because 5 + 0 equals the length. Offset 6 lies
  // outside even with a count of 0.
  EXPECT_EQ(in.SubStr(5, 0), "");
  EXPECT_EQ(in.SubStr(2, 4, &ok), "");
  EXPECT_FALSE(ok);
  // A count that would wrap the end-of-range sum around must still be refused.
  EXPECT_EQ(in.SubStr(1, UINT64_MAX, &ok), "");
  // 1 + UINT64_MAX wraps to 0, which a plain "end <= length" test would accept.
  EXPECT_FALSE(ok);
  EXPECT_EQ(ThrownMessage([&] { in.SubStr(6, 0); }), "parser::InputBuffer::SubStr");
  EXPECT_EQ(in.Position(), 1u);
}

TEST(InputBufferTest, ReadsOnlyItsLengthOfANonTerminatedBuffer) {
  // There is no terminator, and digits continue past the given length. A reader that ignored the
  // length would go on to 1234 and then off the array.
  const char bytes[] = {'1', '2', '3', '4'};
  InputBuffer in(bytes, 2);
  EXPECT_EQ(ParseInt(in), 12);
  EXPECT_TRUE(in.AtEnd());
}

// --- value parsers ----------------------------------------------------------------------------------

template <typename Value>
struct Case {
  const char* text;
  Value value;
  uint64_t end;  // cursor position afterwards
};

// One rejected input. The cursor position is part of the contract, since a parser that throws
// keeps what it had consumed.
struct FailCase {
  const char* text;
  const char* message;
  uint64_t end;  // where the failure left the cursor
};

TEST(ParseBoolTest, ReadsTheWholeIdentifierRun) {
  // The run ends at the first byte that cannot belong to an identifier, and that byte stays
  // unread: "true;" leaves the cursor on the semicolon.
  const Case<bool> cases[] = {{"true;", true, 4}, {"false", false, 5}, {"true }", true, 4}};
  for (const auto& c : cases) {
    InputBuffer in(c.text);
    EXPECT_EQ(ParseBool(in), c.value) << c.text;
    EXPECT_EQ(in.Position(), c.end) << c.text;
  }
}

TEST(ParseBoolTest, RejectsOtherRunsAfterConsumingThem) {
  // The run is consumed before it is compared, so "truex;" fails at 5 rather than matching its
  // first four letters. ";true" and " true" begin with an empty run and fail at 0, so leading
  // blanks must be skipped beforehand.
  const FailCase cases[] = {{"True", "parser::ParseBool", 4},  {"truex;", "parser::ParseBool", 5},
                            {"tru", "parser::ParseBool", 3},   {"1", "parser::ParseBool", 1},
                            {";true", "parser::ParseBool", 0}, {"", "parser::ParseBool", 0},
                            {" true", "parser::ParseBool", 0}};
  for (const auto& c : cases) {
    InputBuffer in(c.text);
    EXPECT_EQ(ThrownMessage([&] { ParseBool(in); }), c.message) << c.text;
    EXPECT_EQ(in.Position(), c.end) << c.text;
  }
}

TEST(ParseIntTest, ReadsSignAndDigits) {
  const int32_t MAX = std::numeric_limits<int32_t>::max();
  const int32_t MIN = std::numeric_limits<int32_t>::min();
  // Values outside int32_t clamp to the nearer limit while the remaining digits are still
  // consumed: "99999999999" gives MAX with the cursor at 11. Stopping at the overflow would leave
  // digits behind for the next read.
  const Case<int32_t> cases[] = {
      {"-12x", -12, 3},         {"12.5", 12, 2},           {"+7;", 7, 2},
      {"0", 0, 1},              {"007", 7, 3},             {"2147483647", MAX, 10},
      {"-2147483648", MIN, 11}, {"99999999999", MAX, 11},  {"-99999999999", MIN, 12},
      {"123456789012345678901234567890", MAX, 30}};
  for (const auto& c : cases) {
    InputBuffer in(c.text);
    EXPECT_EQ(ParseInt(in), c.value) << c.text;
    EXPECT_EQ(in.Position(), c.end) << c.text;
  }
}

TEST(ParseIntTest, NeedsADigitAfterTheSign) {
  // The sign is consumed before a digit is required, so "-x" and "--1" fail at 1, but "x1" fails
  // at 0.
  const FailCase cases[] = {{"+", "parser::ParseInt", 1},   {"-x", "parser::ParseInt", 1},
                            {"", "parser::ParseInt", 0},    {"x1", "parser::ParseInt", 0},
                            {" 1", "parser::ParseInt", 0},  {"--1", "parser::ParseInt", 1}};
  for (const auto& c : cases) {
    InputBuffer in(c.text);
    EXPECT_EQ(ThrownMessage([&] { ParseInt(in); }), c.message) << c.text;
    EXPECT_EQ(in.Position(), c.end) << c.text;
  }
}

TEST(ParseFloatTest, ComputesWholePlusFractionInSinglePrecision) {
  // The expected values are written as the reader computes them: whole part plus fraction digits
  // divided by a power of ten, all in float.
  const Case<float> cases[] = {
      {"1.047", 1.0f + 47.0f / 1000.0f, 5},
      {"-2.5", -(2.0f + 5.0f / 10.0f), 4},
      {"-0.25", -(25.0f / 100.0f), 5},
      {"5.", 5.0f, 2},
      {".5", 0.5f, 2},
      {"+3", 3.0f, 2},
      {"1e3", 1.0f, 1},
      {"2000.0;", 2000.0f, 6},
      {"0.123456789", 123456789.0f / 1e9f, 11},
      {"0.0000000009", 9.0f / 1e10f, 12},
      {"12345678901", 12345678901.0f, 11},
  };
  // Exponents are not read: "1e3" gives 1 and leaves the cursor on 'e'.
  for (const auto& c : cases) {
    InputBuffer in(c.text);
    bool ok = false;
    // The comparison is exact, so a change in the order of the float operations can fail here.
    EXPECT_EQ(ParseFloat(in, &ok), c.value) << c.text;
    EXPECT_TRUE(ok) << c.text;
    EXPECT_EQ(in.Position(), c.end) << c.text;
  }
}

TEST(ParseFloatTest, LongDigitRunsGiveTheNearestValue) {
  const struct {
    std::string text;
    float value;
  } cases[] = {
      {"0.1234567891234", 0.12345679f},
      {"0.00000000000012345", 1.2345e-13f},
      {"3." + std::string(400, '3'), 3.3333333f},
      {"0." + std::string(60, '0') + "1", 0.0f},
      {std::string(400, '9'), std::numeric_limits<float>::max()},  // stays finite
  };
  // Neither the digits nor the power of ten may overflow: for "3." with 400 threes, dividing one
  // by the other in float would be infinity by infinity, a NaN. A 1 after sixty zeros is below the
  // smallest float and becomes 0.
  for (const auto& c : cases) {
    InputBuffer in(c.text);
    EXPECT_FLOAT_EQ(ParseFloat(in), c.value) << c.text;
    EXPECT_TRUE(in.AtEnd()) << c.text;
  }
}

TEST(ParseFloatTest, WithoutADigitThrowsWhereItStopped) {
  // When it throws, the sign and the point stay consumed: "+.x" fails at 2.
  const FailCase cases[] = {{"-", "parser::ParseFloat", 1},  {".", "parser::ParseFloat", 1},
                            {"+.x", "parser::ParseFloat", 2}, {"", "parser::ParseFloat", 0},
                            {"e3", "parser::ParseFloat", 0},  {" 1", "parser::ParseFloat", 0}};
  for (const auto& c : cases) {
    InputBuffer in(c.text);
    EXPECT_EQ(ThrownMessage([&] { ParseFloat(in); }), c.message) << c.text;
    EXPECT_EQ(in.Position(), c.end) << c.text;
  }
}

TEST(ParseFloatTest, WithOkAFailureStepsBackBeforeTheSign) {
  // With an ok pointer the cursor goes back to the start, so "-." ends at 0 and the caller can try
  // another reading of the same bytes.
  for (const char* text : {"-", "-.", "+x", "abc"}) {
    InputBuffer in(text);
    // Starts as true so that the failure has to write it.
    bool ok = true;
    ParseFloat(in, &ok);
    EXPECT_FALSE(ok) << text;
    EXPECT_EQ(in.Position(), 0u) << text;
  }
  // A mark taken inside a longer text steps back to where the number began, not to 0.
  InputBuffer in("ab-x");
  // Two steps put the cursor on '-'. The sign is read, 'x' is refused, and the cursor returns to
  // 2.
  in.Consume();
  in.Consume();
  bool ok = true;
  ParseFloat(in, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(in.Position(), 2u);
}

TEST(ParseStringTest, TakesTheBytesBetweenMatchingQuotes) {
  const Case<const char*> cases[] = {
      {"\"abc\"", "abc", 5},
      {"  junk: \"a b\";", "a b", 13},
      {"'single'", "single", 8},
      {"\"it's\" x", "it's", 6},  // the other quote byte is ordinary text
      {"'say \"hi\"'", "say \"hi\"", 10},
      {"\"\"", "", 2},
      {"\"back\\\"slash", "back\\", 7},  // no escapes: the string ends at the next quote
  };
  // Whatever precedes the opening quote is skipped without complaint. In the junk row that quote
  // is at index 8 and the closing one at 12, so the cursor ends at 13.
  for (const auto& c : cases) {
    InputBuffer in(c.text);
    EXPECT_EQ(ParseString(in), c.value) << c.text;
    EXPECT_EQ(in.Position(), c.end) << c.text;
  }
}

TEST(ParseStringTest, MissingQuotesThrowFromTheCursor) {
  // The message tells the stage: SkipUntilOneOf found no opening quote, SkipUntil found no
  // matching close. Both consume all the input first.
  const FailCase cases[] = {{"abc", "parser::InputBuffer::SkipUntilOneOf", 3},
                            {"", "parser::InputBuffer::SkipUntilOneOf", 0},
                            {"\"abc", "parser::InputBuffer::SkipUntil", 4},
                            {"'abc\"", "parser::InputBuffer::SkipUntil", 5}};
  for (const auto& c : cases) {
    InputBuffer in(c.text);
    EXPECT_EQ(ThrownMessage([&] { ParseString(in); }), c.message) << c.text;
    EXPECT_EQ(in.Position(), c.end) << c.text;
  }
}

TEST(ParseIdentifierTest, ReadsTheRunAndSkipsToTheColon) {
  struct IdCase {
    const char* text;
    bool expectColon;
    const char* value;
    uint64_t end;
  };
  // An empty run is not an error here, unlike in ParseBool. Without a colon to skip to, the cursor
  // may not move at all, so a loop over identifiers must check for progress itself.
  const IdCase cases[] = {
      {"start_time: 5", true, "start_time", 11},
      {"fov   : 1", true, "fov", 7},        // spaces before the colon are not part of the key
      {"pos-x junk: 1", true, "pos", 11},   // nor is anything else up to the colon
      {": 1", true, "", 1},
      {"name rest", false, "name", 4},
      {"Key_09;", false, "Key_09", 6},
      {"\xC3\xA9t\xC3\xA9", false, "", 0},  // bytes above 0x7F are not identifier characters
  };
  for (const auto& c : cases) {
    InputBuffer in(c.text);
    EXPECT_EQ(ParseIdentifier(in, c.expectColon), c.value) << c.text;
    EXPECT_EQ(in.Position(), c.end) << c.text;
  }
}

TEST(ParseIdentifierTest, MissingColonThrowsOrReportsThroughOk) {
  // The name itself is readable. It is the search for the colon that runs to the end and fails,
  // and with ok the name already read is given up for an empty string.
  InputBuffer in("name value");
  EXPECT_EQ(ThrownMessage([&] { ParseIdentifier(in, true); }), "parser::InputBuffer::SkipUntil");
  EXPECT_TRUE(in.AtEnd());

  InputBuffer withOk("name value");
  bool ok = true;
  EXPECT_EQ(ParseIdentifier(withOk, true, &ok), "");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(withOk.AtEnd());

  InputBuffer found("name:");
  // ok is still false from the call above, so this also shows that success writes it.
  EXPECT_EQ(ParseIdentifier(found, true, &ok), "name");
  EXPECT_TRUE(ok);
}

TEST(ParseVecTest, ReadsComponentsWithoutComparingBracesOrSeparators) {
  struct VecCase {
    const char* text;
    vec4 value;  // unused components are zero
    int n;
    uint64_t end;
  };
  const VecCase cases[] = {
      {"{1,2}", {1, 2, 0, 0}, 2, 5},
      {"{ 1 ,\t2\n}x", {1, 2, 0, 0}, 2, 9},
      {"(1;2;3)", {1, 2, 3, 0}, 3, 7},
      {"{-1.5, .25, 3.}", {-1.5f, 0.25f, 3, 0}, 3, 15},
      {"{0, 0, 0, 1};", {0, 0, 0, 1}, 4, 12},
      {"{1x2y3}", {1, 2, 3, 0}, 3, 7},
  };
  // Braces and separators are taken as one byte of any value, hence "{1x2y3}" reads as 1, 2, 3.
  // Blanks around a number are skipped, but the byte after the closing one is left alone.
  for (const auto& c : cases) {
    InputBuffer in(c.text);
    vec4 v = {};
    if (c.n == 2) {
      const vec2 r = ParseVec2(in);
      v = {r.x, r.y, 0, 0};
    } else if (c.n == 3) {
      const vec3 r = ParseVec3(in);
      v = {r.x, r.y, r.z, 0};
    } else {
      v = ParseVec4(in);
    }
    EXPECT_EQ(v.x, c.value.x) << c.text;
    EXPECT_EQ(v.y, c.value.y) << c.text;
    EXPECT_EQ(v.z, c.value.z) << c.text;
    EXPECT_EQ(v.w, c.value.w) << c.text;
    EXPECT_EQ(in.Position(), c.end) << c.text;
  }
}

TEST(ParseVecTest, TruncatedOrMalformedVectorsThrow) {
  // Any byte may stand for a brace or separator, but one must be there. In " {1,2,3}" the blank is
  // taken as the opening brace, and ParseFloat then meets '{' at 1. In "{1,,2,3}" the second comma
  // stands where a number is due.
  const FailCase cases[] = {
      {"", "parser::InputBuffer::Get", 0},
      {"{1, 2", "parser::InputBuffer::Get", 5},   // the separator is due
      {"{1, 2, 3", "parser::InputBuffer::Get", 8},  // only the closing brace is missing
      {"{1, 2, 3 \n", "parser::InputBuffer::Get", 10},
      {"{1,,2,3}", "parser::ParseFloat", 3},
      {" {1,2,3}", "parser::ParseFloat", 1},  // no whitespace before the opening brace
  };
  for (const auto& c : cases) {
    InputBuffer in(c.text);
    EXPECT_EQ(ThrownMessage([&] { ParseVec3(in); }), c.message) << c.text;
    EXPECT_EQ(in.Position(), c.end) << c.text;
  }
}

}  // namespace
}  // namespace kelv::parser
