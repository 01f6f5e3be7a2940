/*
 * Checks the expression evaluator and the tokenizer that feeds it. Most evaluator tests go through
 * one helper, which tokenizes a text, runs a new evaluator over the tokens and returns the value,
 * the error text and the ok flag together, because these three vary independently. Tests that need
 * their own functions or hand-made tokens call the evaluator directly. The tokenizer tests compare
 * token types, texts, values and operator indices, and the warning logged for a character that
 * fits no token.
 */
#include "blackboard/evaluator.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/log.hpp"

namespace kelv {
namespace {

// The test that uses this only declares it and registers it nowhere, so it must exist before the
// call whose messages it should keep. It has no lock and suits logging from one thread only.
class CaptureSink : public LogSink {
 public:
  void Log(const LogEntry& entry) override { entries.push_back({entry.severity, entry.text}); }
  std::vector<std::pair<int32_t, std::string>> entries;
};

struct Result {
  float value;
  std::string error;
  bool ok;
};

// The evaluator and context are new on each call, so no error or variable carries over between
// cases. A failed tokenization is recorded but does not return early: the tokens read so far are
// still evaluated.
Result Eval(const char* text, float t = 3) {
  std::vector<Token> tokens;
  EXPECT_TRUE(Tokenize(text, tokens)) << text;
  EvalContext context;
  context.variables["t"] = t;
  Evaluator evaluator;
  const float value = evaluator.Evaluate(tokens, context);
  return {value, evaluator.ErrorText(), evaluator.Ok()};
}

struct ValueCase {
  const char* text;
  float expected;
};

TEST(Evaluator, ComputesArithmeticAndBuiltins) {
  // Equal operators group from the left: 8 / 4 / 2 is 1, not 4. pulse includes its start and
  // excludes its end. pulselfade(0, 1, 3, 2) is halfway down the fade from 1 to 3, so (3 - 2) / (3
  // - 1) = 0.5. ldecay(2, 0.25) is 1 - 2 * 0.25 = 0.5, and it is clamped: ldecay(-2, 1) would be 3
  // but gives 1.
  const ValueCase cases[] = {
      {"1 + 2 * 3", 7},         {"(1 + 2) * 3", 9},       {"8 / 4 / 2", 1},
      {"10 - 4 - 3", 3},        {"2 * (3 + 4) - 1", 13},  {"0.5", 0.5f},
      {"-2.5 * 2", -5},         {"t * 2", 6},             {"min(1, 2)", 1},
      {"min(2, 1)", 1},         {"max(3, 4)", 4},         {"max(4, 3)", 4},
      {"step(2, 1)", 0},        {"step(2, 2)", 1},        {"pulse(1, 2, 1)", 1},
      {"pulse(1, 2, 2)", 0},    {"pulse(1, 2, 0.5)", 0},  {"lfade_in(0, 2, 1)", 0.5f},
      {"lfade_in(0, 2, 0)", 0}, {"lfade_in(0, 2, 3)", 1}, {"pulselfade(0, 1, 3, 2)", 0.5f},
      {"pulselfade(0, 1, 3, 0.5)", 1}, {"pulselfade(0, 1, 3, 3)", 0}, {"pulselfade(0, 1, 3, 0)", 0},
      {"ldecay(2, 0.25)", 0.5f}, {"ldecay(2, 1)", 0},     {"ldecay(-2, 1)", 1},
      {"edecay(0, 5)", 1},      {"edecay(1, 1)", std::exp(-1.0f)},
      {"sin(0)", 0},            {"cos(0)", 1},            {"1 + max(2, 3) * 2", 7},
      {"min(max(1, 5), 3)", 3}, {"lfade_in(0, 2, t - 2)", 0.5f},
      {"t-1", -1},              // the name t and the number -1: the last value wins
      {"t - 1", 2},
  };
  for (const auto& c : cases) {
    const Result r = Eval(c.text);
    EXPECT_FLOAT_EQ(r.value, c.expected) << c.text;
  }
}

// Ordered comparisons with NaN are false, so the result depends on which way each builtin
// compares: ldecay ends at its upper limit, the others at 0. A NaN that leaked through would fail
// the check, as it equals nothing.
TEST(Evaluator, NotANumberGivesZeroInComparingBuiltins) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const char* text : {"step(0, t)", "pulse(0, 1, t)", "pulselfade(0, 1, 2, t)", "lfade_in(0, 1, t)",
                           "ldecay(1, t)"}) {
    const float expected = std::string(text).starts_with("ldecay") ? 1.0f : 0.0f;
    EXPECT_EQ(Eval(text, nan).value, expected) << text;
  }
}

TEST(Evaluator, DivisionByZeroIsInfinite) {
  const Result r = Eval("1 / 0");
  EXPECT_TRUE(std::isinf(r.value) && r.value > 0);
  EXPECT_EQ(r.error, "");
}

// The message and the flag are separate: an unknown name leaves a message while ok stays true, but
// missing operands, missing arguments or an open parenthesis clear it.
struct ErrorCase {
  const char* text;
  float expected;
  const char* error;
  bool ok;
};

TEST(Evaluator, RecordsErrorsAndStillReturnsANumber) {
  // The space in "sin (t)" makes sin a plain name instead of a call, so only t's 3 remains. A
  // later error replaces an earlier one: "x" ends with the operand message, not the unknown name.
  // "min(2)" still returns the 2 left over, while "min(2) + 5" stops early and returns 0.
  const ErrorCase cases[] = {
      {"-t", 3, "Missing operands", false},
      {"sin (t)", 3, "Unknown constant: sin", true},
      {"x + 1", 1, "Missing operands", false},
      {"x", 0, "Too few operands", false},
      {"", 0, "Too few operands", false},
      {"foo(2)", 2, "Unknown function: foo", true},
      {"min(2)", 2, "Too few arguments for user function: min", false},
      {"min(2) + 5", 0, "Too few arguments for user function: min", false},
      {"1 * * 2 + 5", 0, "Missing operands", false},  // the error stops at the next token
      {"(1 + 2", 3, "Unbalanced parentheses", false},
      {"max(1, 2", 2, "Unbalanced parentheses", false},
      {"1 + 2)", 3, "", true},
  };
  for (const auto& c : cases) {
    const Result r = Eval(c.text);
    EXPECT_FLOAT_EQ(r.value, c.expected) << c.text;
    EXPECT_EQ(r.error, c.error) << c.text;
    EXPECT_EQ(r.ok, c.ok) << c.text;
  }
}

// Whether a "(" is left open at the end, as the evaluator's unwinding sees it.
TEST(Evaluator, ParenthesesClosedFindsAnOpenParenthesis) {
  // In ") (1" the counts match, yet the last parenthesis stays open, so comparing totals is not
  // enough. A surplus ")" counts as closed.
  const std::pair<const char*, bool> cases[] = {
      {"0.45 + 0.35 * sin(t * 1.7)", true}, {"0.45 + 0.35 * sin(t * 1.7", false},
      {"(1 + 2", false},                   {"max(1, 2", false},
      {"((1 + 2) * 3", false},             {"((1 + 2) * 3)", true},
      {"1 + 2)", true},                    {") (1", false},
      {"", true},                          {"t", true},
  };
  for (const auto& [text, closed] : cases) {
    std::vector<Token> tokens;
    ASSERT_TRUE(Tokenize(text, tokens)) << text;
    EXPECT_EQ(ParenthesesClosed(tokens), closed) << text;
    EvalContext context;
    context.variables["t"] = 1;
    Evaluator evaluator;
    evaluator.Evaluate(tokens, context);
    // Ties the check to the evaluator: both must agree on every text, so a change to one needs the
    // same change in the other.
    EXPECT_EQ(evaluator.ErrorText() == "Unbalanced parentheses", !closed) << text << ": as the evaluator finds";
  }
}

TEST(Evaluator, ArityCheckCountsOperandsOfTheEnclosingExpression) {
  // min's single argument plus the 1 waiting for "+" make two values, so min runs and takes both.
  const Result r = Eval("1 + min(5)");
  // min(1, 5) leaves the single value 1, so the "+" is what lacks an operand and min reports
  // nothing.
  EXPECT_EQ(r.error, "Missing operands");
  EXPECT_FLOAT_EQ(r.value, 1);
}

TEST(Evaluator, UserFunctionsComeBeforeBuiltins) {
  std::vector<Token> tokens;
  ASSERT_TRUE(Tokenize("min(a, 10) + twice(4)", tokens));
  EvalContext context;
  context.variables["a"] = 7;
  context.functions["twice"] = {1, [](Evaluator& e) { e.PushValue(2 * e.PopValue()); }};
  context.functions["min"] = {2, [](Evaluator& e) { e.PushValue(e.PopValue() - e.PopValue()); }};
  Evaluator evaluator;
  // The builtin min would give 7 and a sum of 15.
  EXPECT_FLOAT_EQ(evaluator.Evaluate(tokens, context), 3 + 8);
  EXPECT_TRUE(evaluator.Ok());
}

TEST(Evaluator, UnknownOperatorIndexStopsEvaluation) {
  // The fields are type, operator index, text and value. Index 2 is "*", and 7 stands for no
  // operator.
  const std::vector<Token> tokens = {{TokenType::Number, 0, {}, 1},
                                     {TokenType::BinOp, 7, {}, 0},
                                     {TokenType::Number, 0, {}, 2},
                                     {TokenType::BinOp, 2, {}, 0},
                                     {TokenType::Number, 0, {}, 3}};
  Evaluator evaluator;
  EXPECT_EQ(evaluator.Evaluate(tokens, {}), 0);  // stops before the 3
  EXPECT_EQ(evaluator.ErrorText(), "Unknown bin-op");
  EXPECT_FALSE(evaluator.Ok());
}

TEST(Tokenize, SplitsNumbersOperatorsNamesAndCalls) {
  std::vector<Token> tokens;
  // A sign directly before a digit joins the number even after a name, so "t-1" holds no operator.
  ASSERT_TRUE(Tokenize(" f(t-1,.5)*x_2 /\t\r\n+3 ", tokens));
  using T = TokenType;
  const std::vector<std::pair<T, std::string>> expected = {
      {T::Function, "f"}, {T::LeftParen, ""}, {T::Identifier, "t"}, {T::Number, ""}, {T::Comma, ""},
      {T::Number, ""},    {T::RightParen, ""}, {T::BinOp, ""},     {T::Identifier, "x_2"},
      {T::BinOp, ""},     {T::Number, ""}};
  // Must stop the test on a mismatch, since the loop below indexes both lists by one size.
  ASSERT_EQ(tokens.size(), expected.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(tokens[i].type, expected[i].first) << i;
    EXPECT_EQ(tokens[i].text, expected[i].second) << i;
  }
  EXPECT_FLOAT_EQ(tokens[3].value, -1);
  EXPECT_FLOAT_EQ(tokens[5].value, 0.5f);
  EXPECT_EQ(tokens[7].opIndex, 2);
  EXPECT_EQ(tokens[9].opIndex, 3);
  EXPECT_FLOAT_EQ(tokens[10].value, 3);
}

TEST(Tokenize, EmptyTextGivesNoTokens) {
  std::vector<Token> tokens;
  EXPECT_TRUE(Tokenize(" \t", tokens));
  EXPECT_TRUE(tokens.empty());
}

TEST(Tokenize, StrayCharacterWarnsAndKeepsTokensSoFar) {
  // "\v" is refused although space, tab, carriage return and newline are skipped. "\xe9" is a byte
  // above 127, negative where char is signed.
  for (const char* text : {"1 + $a", "1 + \x01", "1 + \xe9", "1 + \v"}) {
    CaptureSink sink;
    std::vector<Token> tokens;
    EXPECT_FALSE(Tokenize(text, tokens)) << text;
    EXPECT_EQ(tokens.size(), 2u) << text;
    ASSERT_EQ(sink.entries.size(), 1u);
    EXPECT_EQ(sink.entries[0].first, Warning);
    // The message carries the whole text, not just the part from the stray character on.
    EXPECT_EQ(sink.entries[0].second, std::string("Error tokenizing string") + text);
  }
}

}  // namespace
}  // namespace kelv
