// orvane-bb: looks at blackboard parameters the way the demo sees them.
//
//   orvane-bb eval EXPR [name=value ...]    value of an expression, then the evaluator's error
//   orvane-bb get ARCHIVE NAME [SECONDS]    a value of "config/scratch.bb" / "data/scratch.dat"
//   orvane-bb check FOLDER                  the blackboard parts of FOLDER (data/blackboard) parse
//
// Values print on the first line; an evaluator error, when there is one, on the second (and the
// exit status is then 1). Bad arguments, an unreadable archive or an unknown name exit non-zero
// with a message on standard error.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "blackboard/blackboard.hpp"
#include "blackboard/blackboard_parts.hpp"
#include "core/log.hpp"
#include "parser/input_buffer.hpp"
#include "platform/system/debugger.hpp"
#include "resources/resource_manager.hpp"

namespace {

using namespace kelv;

const char* const USAGE =
    "usage: orvane-bb eval EXPR [name=value ...]\n"
    "       orvane-bb get ARCHIVE NAME [SECONDS]\n"
    "       orvane-bb check FOLDER\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "orvane-bb: %s\n", message.c_str());
  return 1;
}

int Usage() {
  std::fputs(USAGE, stderr);
  return 2;
}

bool ParseNumber(const char* text, float* value) {
  char* end = nullptr;
  *value = std::strtof(text, &end);
  return end != text && *end == '\0';
}

// Prints the value and, on a second line, the error text; 1 when there was an error.
int PrintEvaluation(const std::vector<Token>& tokens, const EvalContext& context) {
  Evaluator evaluator;
  const float value = evaluator.Evaluate(tokens, context);
  std::printf("%g\n", value);
  if (evaluator.ErrorText().empty()) return 0;
  std::printf("%s\n", evaluator.ErrorText().c_str());
  return 1;
}

int Eval(int argc, char** argv) {
  if (argc < 3) return Usage();
  EvalContext context;
  for (int i = 3; i < argc; ++i) {
    const char* equals = std::strchr(argv[i], '=');
    float value = 0;
    if (!equals || equals == argv[i] || !ParseNumber(equals + 1, &value)) {
      return Fail(std::string("expected name=number, got '") + argv[i] + "'");
    }
    context.variables[std::string(argv[i], size_t(equals - argv[i]))] = value;
  }
  std::vector<Token> tokens;
  if (!Tokenize(argv[2], tokens)) return Fail(std::string("cannot tokenize '") + argv[2] + "'");
  return PrintEvaluation(tokens, context);
}

std::string Format(int32_t v) { return FormatString("%d", v); }
std::string Format(float v) { return FormatString("%g", v); }
std::string Format(vec2 v) { return FormatString("{%g, %g}", v.x, v.y); }
std::string Format(vec3 v) { return FormatString("{%g, %g, %g}", v.x, v.y, v.z); }
std::string Format(vec4 v) { return FormatString("{%g, %g, %g, %g}", v.x, v.y, v.z, v.w); }

// Collects "kind value" for every kind that holds the name, tracks sampled at t.
template <typename T>
void Describe(const Blackboard& bb, const char* kind, const char* name, float t, std::vector<std::string>& out) {
  if (const Track<T>* track = bb.FindTrack<T>(name)) out.push_back(std::string(kind) + " " + Format(track->Evaluate(t)));
}

int Get(int argc, char** argv) {
  if (argc < 4 || argc > 5) return Usage();
  const char* archive = argv[2];
  const char* name = argv[3];
  float t = 0;
  if (argc == 5 && !ParseNumber(argv[4], &t)) return Fail(std::string("not a time in seconds: '") + argv[4] + "'");

  if (!RESOURCE_MANAGER_STATIC::Create(archive)) return Fail(std::string("cannot read archive ") + archive);
  Blackboard blackboard;
  g_Blackboard = &blackboard;
  try {
    if (!Blackboard::Create("config/scratch.bb", "data/scratch.dat")) {
      return Fail("config/scratch.bb does not parse");
    }
  } catch (const parser::ParseExpcetion& e) {
    return Fail(std::string("config/scratch.bb does not parse: ") + e.what());
  }

  std::vector<std::string> found;
  Describe<int32_t>(blackboard, "int", name, t, found);
  Describe<float>(blackboard, "float", name, t, found);
  Describe<vec2>(blackboard, "vec2", name, t, found);
  Describe<vec3>(blackboard, "vec3", name, t, found);
  Describe<vec4>(blackboard, "vec4", name, t, found);
  const Expression* expression = blackboard.FindExpression(name);
  if (found.empty() && !expression) return Fail(std::string("no value named ") + name);
  // One kind: just the value. The same name under several kinds: one "kind value" line each.
  const bool several = found.size() + (expression ? 1 : 0) > 1;
  for (const std::string& line : found) {
    std::printf("%s\n", several ? line.c_str() : line.substr(line.find(' ') + 1).c_str());
  }
  if (!expression) return 0;
  if (several) std::printf("expr ");
  EvalContext context;
  context.variables["t"] = t;
  return PrintEvaluation(expression->tokens, context);
}

}  // namespace

// The build joins the parts into one text before packing it; a syntax error found in the archive
// could only name a line of the joined text. Checked part by part first, it names the part and line.
int Check(int argc, char** argv) {
  if (argc != 3) return Usage();
  BlackboardParts parts;
  std::string error;
  if (!parts.Read(argv[2], error)) return Fail(error);
  Blackboard blackboard;
  Blackboard::ParseFailure failure;
  if (!blackboard.Reload(parts.text, nullptr, &failure)) {
    return Fail(std::string(argv[2]) + "/" + parts.Place(failure.offset) + ": error: " + failure.reason);
  }
  return 0;
}

int main(int argc, char** argv) {
  kelv::DebugOutputSink log;  // warnings and the archive's failure report go to standard error
  if (argc >= 2 && std::strcmp(argv[1], "eval") == 0) return Eval(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "get") == 0) return Get(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "check") == 0) return Check(argc, argv);
  return Usage();
}
