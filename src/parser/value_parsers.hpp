#pragma once
// Value parsers over an InputBuffer. None of them skips whitespace before its value: the caller
// decides where whitespace may stand. Failures throw ParseExpcetion naming the routine that met
// them and leave the cursor where the failure was found.

#include <cstdint>
#include <string>

#include "parser/input_buffer.hpp"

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

}  // namespace kelv::parser
