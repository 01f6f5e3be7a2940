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
  throw ParseExpcetion("parser::ParseBool", in.Position());
}

int32_t ParseInt(InputBuffer& in) {
  const bool negative = ParseSign(in);
  if (in.AtEnd() || !IsDigit(in.Peek())) throw ParseExpcetion("parser::ParseInt", in.Position());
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

  // The fraction digits are kept in a 64-bit accumulator, with the number of digits as the power
  // of ten to divide by. Once it holds seventeen significant digits, further ones cannot change a
  // float and are read and dropped, so no run of digits overflows it; past 400 digits (leading
  // zeros) the fraction is below the smallest float and only the count would grow.
  constexpr int64_t SIGNIFICANT_LIMIT = 100'000'000'000'000'000;  // 10^17
  constexpr int32_t MAX_FRACTION_DIGITS = 400;
  int64_t fraction = 0;
  int32_t numFractionDigits = 0;
  if (!in.AtEnd() && in.Peek() == '.') {
    in.Consume();
    for (; !in.AtEnd() && IsDigit(in.Peek()); in.Consume()) {
      if (fraction < SIGNIFICANT_LIMIT && numFractionDigits < MAX_FRACTION_DIGITS) {
        fraction = fraction * 10 + DigitAt(in);
        ++numFractionDigits;
      }
      anyDigit = true;
    }
  }

  if (!anyDigit) {
    if (!ok) throw ParseExpcetion("parser::ParseFloat", in.Position());
    *ok = false;
    start.Restore();
    return 0.0f;
  }

  // The power of ten is exact in a float up to 10^10, which covers every fraction of ten digits or
  // fewer; the quotient is then taken in single precision. A power beyond the float range (a long
  // run of leading zeros) is divided in double instead of becoming infinite.
  double power = 1.0;
  for (int32_t i = 0; i < numFractionDigits; ++i) power *= 10.0;
  const float fractionPart = power <= std::numeric_limits<float>::max()
                                 ? static_cast<float>(fraction) / static_cast<float>(power)
                                 : static_cast<float>(static_cast<double>(fraction) / power);
  const float wholePart = static_cast<float>(std::min(whole, double{std::numeric_limits<float>::max()}));
  float value = wholePart + fractionPart;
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
