#pragma once
// Small arithmetic expressions over named float variables, such as a fade of the time `t`:
//
//   std::vector<Token> tokens;
//   Tokenize("lfade_in(0, 2, t) * 0.5", tokens);   // once, when the text is loaded
//   EvalContext context;
//   context.variables["t"] = 1.0f;
//   float v = Evaluator().Evaluate(tokens, context);  // as often as needed, one evaluator per call
//
// Evaluation is single-pass infix with an operand stack and an operator stack, in single precision.
// It never fails loudly: a mistake leaves a message in ErrorText() and a number is still returned.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelv {

enum class TokenType : int32_t {
  Number = 0,
  Identifier = 1,
  BinOp = 2,
  LeftParen = 3,
  RightParen = 4,
  Function = 5,
  Comma = 6,
};

struct Token {
  TokenType type = TokenType::Number;
  int32_t opIndex = 0;  // BinOp: index into the operator table (+ - * /)
  std::string text;     // Identifier and Function: the name
  float value = 0;      // Number: the number
};

// Number of entries in the operator table: + - * / at indices 0..3.
constexpr int32_t NUM_BIN_OPS = 4;

class Evaluator;

// A callable of fixed arity: pops its arguments (last argument first) and pushes one result.
struct EvalFunction {
  int32_t arity = 0;
  std::function<void(Evaluator&)> body;
};

// Transparent hashing so lookups by string_view do not build a std::string.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};
template <typename T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

// What one evaluation may refer to besides the built-ins: user functions and variables.
struct EvalContext {
  NameMap<EvalFunction> functions;
  NameMap<float> variables;
};

// Splits a NUL-terminated text into tokens, appended to `tokens`. A character that starts no token
// logs a warning and returns false; the tokens read up to there stay.
bool Tokenize(const char* text, std::vector<Token>& tokens);

// False when a "(" of the tokens is never closed. Evaluation cannot know what such an expression
// meant: its last phase skips the open "(" and applies what is left, so "2 * sin(t + 1" gives
// 2 * (t + 1). The blackboard calls it out when it loads the text. A ")" that closes nothing is
// not this: the evaluator's rules say what it does.
bool ParenthesesClosed(const std::vector<Token>& tokens);

// The state of one evaluation. Not reusable: the stacks are left as the evaluation ended.
class Evaluator {
 public:
  Evaluator();

  float Evaluate(const std::vector<Token>& tokens, const EvalContext& context);

  // For function bodies. Popping an empty stack records "Too few operands" and yields 0.
  float PopValue();
  void PushValue(float value) { _values.push_back(value); }

  const std::string& ErrorText() const { return _errorText; }
  bool Ok() const { return _ok; }

 private:
  void ApplyBinOp(const Token& op);
  void CallFunction(const std::string& name, const EvalContext& context);
  // Pops and applies operators down to the nearest "(" (kept on the stack when keepParen).
  void UnwindToParen(bool keepParen);
  void Fail(std::string text);

  std::vector<float> _values;             // operands and intermediate results
  std::vector<const Token*> _operators;   // BinOp, LeftParen and Function tokens of the input
  const NameMap<EvalFunction>& _builtins; // the ten built-ins, shared read-only by every evaluator
  std::string _errorText;
  bool _ok = true;
};

}  // namespace kelv
