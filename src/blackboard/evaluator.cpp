#include "blackboard/evaluator.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/log.hpp"
#include "parser/value_parsers.hpp"

namespace kelv {

namespace {

struct BinOpInfo {
  char character;
  int32_t precedence;
};
constexpr BinOpInfo BIN_OPS[NUM_BIN_OPS] = {{'+', 1}, {'-', 1}, {'*', 2}, {'/', 2}};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// ASCII only: bytes above 0x7F never belong to a name.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads a number literal at `pos` with the settings parser's float reader; leaves `pos` alone when
// there is none. Sharing the reader keeps literals identical in every text format of the program.
bool ReadNumber(const char* text, size_t length, size_t& pos, float& value) {
  parser::InputBuffer buffer(text + pos, length - pos);
  bool ok = false;
  value = parser::ParseFloat(buffer, &ok);
  if (ok) pos += buffer.Position();
  return ok;
}

EvalFunction Builtin(int32_t arity, void (*body)(Evaluator&)) { return {arity, body}; }

// Time functions take the time as their last argument, which is popped first.
NameMap<EvalFunction> MakeBuiltins() {
  NameMap<EvalFunction> builtins;
  builtins["min"] = Builtin(2, [](Evaluator& e) {
    const float a2 = e.PopValue(), a1 = e.PopValue();
    e.PushValue(a2 < a1 ? a2 : a1);
  });
  builtins["max"] = Builtin(2, [](Evaluator& e) {
    const float a2 = e.PopValue(), a1 = e.PopValue();
    e.PushValue(a2 > a1 ? a2 : a1);
  });
  builtins["sin"] = Builtin(1, [](Evaluator& e) { e.PushValue(std::sin(e.PopValue())); });
  builtins["cos"] = Builtin(1, [](Evaluator& e) { e.PushValue(std::cos(e.PopValue())); });
  // step(edge, t): on from the edge.
  builtins["step"] = Builtin(2, [](Evaluator& e) {
    const float t = e.PopValue(), edge = e.PopValue();
    e.PushValue(t >= edge ? 1.0f : 0.0f);
  });
  // pulse(start, end, t): 1 on [start, end).
  builtins["pulse"] = Builtin(3, [](Evaluator& e) {
    const float t = e.PopValue(), end = e.PopValue(), start = e.PopValue();
    e.PushValue(start <= t && !(t >= end) ? 1.0f : 0.0f);
  });
  // pulselfade(start, fadeStart, end, t): 1 on (start, fadeStart], then falls linearly to 0 at end.
  builtins["pulselfade"] = Builtin(4, [](Evaluator& e) {
    const float t = e.PopValue(), end = e.PopValue(), fadeStart = e.PopValue(), start = e.PopValue();
    float result = 0;
    if (t > start && !(t >= end)) result = t > fadeStart ? 1 - (t - fadeStart) / (end - fadeStart) : 1;
    e.PushValue(result);
  });
  // edecay(k, t) = e^-(k t)
  builtins["edecay"] = Builtin(2, [](Evaluator& e) {
    const float t = e.PopValue(), k = e.PopValue();
    e.PushValue(std::exp(-(k * t)));
  });
  // ldecay(k, t) = 1 - clamp(k t, 0, 1); a negative or undefined product counts as 0.
  builtins["ldecay"] = Builtin(2, [](Evaluator& e) {
    const float t = e.PopValue(), k = e.PopValue();
    float x = k * t;
    if (!(x > 0)) x = 0;
    if (x > 1) x = 1;
    e.PushValue(1 - x);
  });
  // lfade_in(start, end, t): 0 up to start, rising linearly to 1 at end.
  builtins["lfade_in"] = Builtin(3, [](Evaluator& e) {
    const float t = e.PopValue(), end = e.PopValue(), start = e.PopValue();
    float result = 0;
    if (t > start) result = t >= end ? 1 : (t - start) / (end - start);
    e.PushValue(result);
  });
  return builtins;
}

const NameMap<EvalFunction>& Builtins() {
  static const NameMap<EvalFunction> builtins = MakeBuiltins();
  return builtins;
}

}  // namespace

bool Tokenize(const char* text, std::vector<Token>& tokens) {
  const size_t length = std::strlen(text);
  size_t pos = 0;
  for (;;) {
    while (pos < length && IsSpace(text[pos])) ++pos;
    if (pos == length) return true;

    // A number first, so that a sign directly before a digit belongs to the number.
    float number = 0;
    if (ReadNumber(text, length, pos, number)) {
      tokens.push_back({TokenType::Number, 0, {}, number});
      continue;
    }
    const char c = text[pos];
    if (const char* op = std::strchr("+-*/", c); op && c != '\0') {
      tokens.push_back({TokenType::BinOp, int32_t(op - "+-*/"), {}, 0});
      ++pos;
      continue;
    }
    if (c == '(' || c == ')' || c == ',') {
      const TokenType type = c == '(' ? TokenType::LeftParen : c == ')' ? TokenType::RightParen : TokenType::Comma;
      tokens.push_back({type, 0, {}, 0});
      ++pos;
      continue;
    }
    const size_t start = pos;
    while (pos < length && IsNameChar(text[pos])) ++pos;
    if (pos == start) {
      LOG_WARN << "Error tokenizing string" << text;
      return false;
    }
    // A name directly followed by "(" is a call; with a space between it is a variable.
    const bool call = pos < length && text[pos] == '(';
    tokens.push_back({call ? TokenType::Function : TokenType::Identifier, 0, std::string(text + start, pos - start), 0});
  }
}

// Counts as the evaluator unwinds: a ")" pops down to the nearest "(" or empties the stack.
bool ParenthesesClosed(const std::vector<Token>& tokens) {
  size_t open = 0;
  for (const Token& token : tokens) {
    if (token.type == TokenType::LeftParen) ++open;
    if (token.type == TokenType::RightParen && open > 0) --open;
  }
  return open == 0;
}

Evaluator::Evaluator() : _builtins(Builtins()) {}

void Evaluator::Fail(std::string text) {
  _errorText = std::move(text);
  _ok = false;
}

float Evaluator::PopValue() {
  if (_values.empty()) {
    Fail("Too few operands");
    return 0;
  }
  const float value = _values.back();
  _values.pop_back();
  return value;
}

void Evaluator::ApplyBinOp(const Token& op) {
  if (_values.size() < 2) {
    Fail("Missing operands");
    return;
  }
  const float right = PopValue();
  const float left = PopValue();
  switch (op.opIndex) {
    case 0: PushValue(left + right); break;
    case 1: PushValue(left - right); break;
    case 2: PushValue(left * right); break;
    case 3: PushValue(left / right); break;  // IEEE: x / 0 is an infinity, 0 / 0 a NaN
    default: Fail("Unknown bin-op"); break;
  }
}

void Evaluator::CallFunction(const std::string& name, const EvalContext& context) {
  const EvalFunction* function = nullptr;
  if (auto it = context.functions.find(name); it != context.functions.end()) {
    function = &it->second;
  } else if (auto builtin = _builtins.find(name); builtin != _builtins.end()) {
    function = &builtin->second;
  }
  if (!function) {
    _errorText = "Unknown function: " + name;  // evaluation goes on without the call
    return;
  }
  // Counts every value on the stack, also operands of an enclosing expression.
  if (_values.size() < size_t(std::max(function->arity, 0))) {
    Fail("Too few arguments for user function: " + name);
    return;
  }
  if (function->body) function->body(*this);
}

void Evaluator::UnwindToParen(bool keepParen) {
  while (!_operators.empty()) {
    const Token* top = _operators.back();
    _operators.pop_back();
    if (top->type == TokenType::LeftParen) {
      if (keepParen) _operators.push_back(top);
      return;
    }
    if (top->type == TokenType::BinOp) {
      ApplyBinOp(*top);
    } else {
      // A function whose own "(" is gone: the tokens were not made by Tokenize.
      Fail("Unbalanced parentheses");
    }
  }
}

float Evaluator::Evaluate(const std::vector<Token>& tokens, const EvalContext& context) {
  for (const Token& token : tokens) {
    if (!_ok) return 0;
    switch (token.type) {
      case TokenType::Number:
        PushValue(token.value);
        break;
      case TokenType::Identifier:
        if (auto it = context.variables.find(token.text); it != context.variables.end()) {
          PushValue(it->second);
        } else {
          _errorText = "Unknown constant: " + token.text;  // goes on without the value
        }
        break;
      case TokenType::BinOp: {
        const int32_t precedence =
            token.opIndex >= 0 && token.opIndex < NUM_BIN_OPS ? BIN_OPS[token.opIndex].precedence : 0;
        while (!_operators.empty() && _operators.back()->type == TokenType::BinOp) {
          const Token& top = *_operators.back();
          const bool known = top.opIndex >= 0 && top.opIndex < NUM_BIN_OPS;
          if (known && BIN_OPS[top.opIndex].precedence < precedence) break;
          _operators.pop_back();
          ApplyBinOp(top);
        }
        _operators.push_back(&token);
        break;
      }
      case TokenType::LeftParen:
      case TokenType::Function:
        _operators.push_back(&token);
        break;
      case TokenType::Comma:
        UnwindToParen(true);
        break;
      case TokenType::RightParen:
        UnwindToParen(false);
        if (!_operators.empty() && _operators.back()->type == TokenType::Function) {
          const Token& function = *_operators.back();
          _operators.pop_back();
          CallFunction(function.text, context);
        }
        break;
    }
  }
  // Whatever is left, even after an error in the last token. A "(" or a call that was never
  // closed is reported rather than guessed at.
  while (!_operators.empty()) {
    const Token* top = _operators.back();
    _operators.pop_back();
    if (top->type == TokenType::BinOp) {
      ApplyBinOp(*top);
    } else {
      Fail("Unbalanced parentheses");
    }
  }
  return PopValue();
}

}  // namespace kelv
