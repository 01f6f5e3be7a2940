#pragma once
// Value parsers over an InputBuffer. None of them skips whitespace before its value: the caller
// decides where whitespace may stand. Failures throw ParseExpcetion naming the routine that met
// them and leave the cursor where the failure was found.

#include <cstdint>
#include <string>

#include "parser/input_buffer.hpp"
#include "support/math.hpp"

namespace kelv::parser {

// A run of identifier characters that is exactly "true" or "false". The run is consumed even
// when it is neither (which throws "parser::ParseBool").
bool ParseBool(InputBuffer& in);

// Optional "+" or "-", then one or more digits; the first non-digit is left unread. No digit
// throws "parser::ParseInt" with the sign consumed. Values beyond the 32-bit range saturate.
int32_t ParseInt(InputBuffer& in);

// Optional sign, digits, optional "." and digits, at least one digit in all; no exponent, so
// "1e3" reads 1.0 and leaves "e3". With no digit: given ok, sets it false and steps back to
// before the sign; otherwise throws "parser::ParseFloat".
float ParseFloat(InputBuffer& in, bool* ok = nullptr);

// Skips any bytes up to the first single or double quote and returns everything up to the next
// occurrence of that same quote (no escapes). Both quotes are consumed.
std::string ParseString(InputBuffer& in);

// A run of identifier characters (possibly empty). With expectColon, every byte up to and
// including the next ":" is skipped too; a missing colon throws, or with ok given sets it false
// and returns the empty string.
std::string ParseIdentifier(InputBuffer& in, bool expectColon, bool* ok = nullptr);

// "{", then 2, 3 or 4 numbers separated by ",", then "}". Whitespace may stand before each
// number, each separator and the closing brace, not before the opening brace. The brace and comma
// bytes are consumed without being compared, so "(1;2;3)" reads as a vec3. Reaching the end where a
// brace or separator is due throws "parser::InputBuffer::Get".
vec2 ParseVec2(InputBuffer& in);
vec3 ParseVec3(InputBuffer& in);
vec4 ParseVec4(InputBuffer& in);

}  // namespace kelv::parser
