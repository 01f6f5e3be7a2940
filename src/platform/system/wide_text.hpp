#pragma once
// Inside the layer, Windows only: texts between the program and the system. Every text inside the
// program is UTF-8; the system's W functions take and give UTF-16. The A functions are never used
// for a text that may hold more than ASCII: they speak the ANSI code page, which holds only a
// small part of the world's letters (a file name in Greek becomes question marks).

#include <string>
#include <string_view>

namespace kelv::platform {

// UTF-8 as UTF-16; empty for null. Bytes that are not UTF-8 become U+FFFD.
std::wstring Utf16(const char* text);
std::wstring Utf16(std::string_view text);

// UTF-16 as UTF-8; empty for null. length -1: up to the terminator.
std::string Utf8(const wchar_t* text, int length = -1);

}  // namespace kelv::platform
