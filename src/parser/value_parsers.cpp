#include "parser/value_parsers.hpp"

#include <algorithm>
#include <limits>

namespace kelv::parser {

namespace {

// Consumes an optional "+" or "-" and tells whether it was "-".
bool ParseSign(InputBuffer& in) {
  if (in.AtEnd() || (in.Peek() != '-' && in.Peek() != '+')) return false;
  const bool negative = in.Peek() == '-';
  in.Consume();
  return negative;
}

int32_t DigitAt(const InputBuffer& in) { return in.Peek() - '0'; }

// The shared body of the vector parsers: N numbers between a pair of brace bytes.
template <int N>
void ParseFloats(InputBuffer& in, float (&out)[N]) {
  in.Get('{');
  for (int k = 0; k < N; ++k) {
    in.SkipWhitespace();
    out[k] = ParseFloat(in);
    if (k < N - 1) {
      in.SkipWhitespace();
      in.Get(',');
    }
  }
  in.SkipWhitespace();
  in.Get('}');
}

}  // namespace

bool ParseBool(InputBuffer& in) {
  const uint64_t start = in.Position();
  in.SkipWhile(IsIdentifierChar);
  const std::string run = in.SubStr(start, in.Position() - start);
  if (run == "true") return true;
  if (run == "false") return false;
  throw ParseExpcetion("parser::ParseBool");
}

int32_t ParseInt(InputBuffer& in) {
  const bool negative = ParseSign(in);
  if (in.AtEnd() || !IsDigit(in.Peek())) throw ParseExpcetion("parser::ParseInt");
  // Accumulate wide and stop growing just past the 32-bit range, so long digit runs saturate
  // instead of overflowing.
  constexpr int64_t LIMIT = int64_t{1} << 31;
  int64_t value = 0;
  for (; !in.AtEnd() && IsDigit(in.Peek()); in.Consume()) value = std::min(value * 10 + DigitAt(in), LIMIT);
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

float ParseFloat(InputBuffer& in, bool* ok) {
  SavedPosition start(in);
  const bool negative = ParseSign(in);

  // The whole part is kept in a double: exact for every run of up to fifteen digits, and a longer
  // run still gives a value of the right size instead of an overflowed accumulator.
  double whole = 0.0;
  bool anyDigit = false;
  for (; !in.AtEnd() && IsDigit(in.Peek()); in.Consume()) {
    whole = std::min(whole * 10.0 + DigitAt(in), 1e39);
    anyDigit = true;
  }

  // Fractional digits past the ninth cannot change a float; they are read and dropped so the
  // 32-bit accumulator never overflows.
  constexpr int32_t MAX_FRACTION_DIGITS = 9;
  int32_t fraction = 0;
  int32_t numFractionDigits = 0;
  if (!in.AtEnd() && in.Peek() == '.') {
    in.Consume();
    for (; !in.AtEnd() && IsDigit(in.Peek()); in.Consume()) {
      if (numFractionDigits < MAX_FRACTION_DIGITS) {
        fraction = fraction * 10 + DigitAt(in);
        ++numFractionDigits;
      }
      anyDigit = true;
    }
  }

  if (!anyDigit) {
    if (!ok) throw ParseExpcetion("parser::ParseFloat");
    *ok = false;
    start.Restore();
    return 0.0f;
  }

  float scale = 1.0f;
  for (int32_t i = 0; i < numFractionDigits; ++i) scale *= 10.0f;
  const float wholePart = static_cast<float>(std::min(whole, double{std::numeric_limits<float>::max()}));
  float value = wholePart + static_cast<float>(fraction) / scale;
  if (negative) value = -value;
  if (ok) *ok = true;
  return value;
}

std::string ParseString(InputBuffer& in) {
  const char quote = in.SkipUntilOneOf("\"'");
  const uint64_t open = in.Position() - 1;
  in.SkipUntil(quote);
  return in.SubStr(open + 1, in.Position() - open - 2);
}

std::string ParseIdentifier(InputBuffer& in, bool expectColon, bool* ok) {
  const uint64_t start = in.Position();
  in.SkipWhile(IsIdentifierChar);
  const uint64_t end = in.Position();
  if (expectColon) {
    in.SkipUntil(':', ok);
    if (ok && !*ok) return {};
  }
  return in.SubStr(start, end - start, ok);
}

vec2 ParseVec2(InputBuffer& in) {
  float v[2];
  ParseFloats(in, v);
  return {v[0], v[1]};
}

vec3 ParseVec3(InputBuffer& in) {
  float v[3];
  ParseFloats(in, v);
  return {v[0], v[1], v[2]};
}

vec4 ParseVec4(InputBuffer& in) {
  float v[4];
  ParseFloats(in, v);
  return {v[0], v[1], v[2], v[3]};
}

}  // namespace kelv::parser
