// Tokenizes arbitrary bytes as an expression and evaluates whatever tokens it read, with a couple
// of variables and a user function. Anything but a clean return (crash, sanitizer report) is a bug.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "blackboard/evaluator.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // Tokenize stops at a NUL
  std::vector<kelv::Token> tokens;
  kelv::Tokenize(text.c_str(), tokens);

  kelv::EvalContext context;
  context.variables["t"] = 1.5f;
  context.variables["x"] = -2.0f;
  context.functions["sum3"] = {3, [](kelv::Evaluator& e) { e.PushValue(e.PopValue() + e.PopValue() + e.PopValue()); }};
  kelv::Evaluator evaluator;
  volatile float value = evaluator.Evaluate(tokens, context);
  (void)value;
  return 0;
}
