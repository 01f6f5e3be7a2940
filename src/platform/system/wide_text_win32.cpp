/*
 * Converts text both ways with two system calls each: the first measures the result, the second
 * fills a string of that size.
 */
#include "platform/system/wide_text.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {

std::wstring Utf16(std::string_view text) {
  // MultiByteToWideChar treats a zero size as an error, so empty text returns before it.
  if (text.empty()) return {};
  const int size = int(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(size_t(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::wstring Utf16(const char* text) { return text ? Utf16(std::string_view(text)) : std::wstring(); }

std::string Utf8(const wchar_t* text, int length) {
  if (!text || length == 0 || (length < 0 && !*text)) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string narrow(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, narrow.data(), size, nullptr, nullptr);
  // For "ab" with length -1, size is 3, and dropping the last byte leaves 2.
  if (length < 0) narrow.pop_back();  // the terminator, counted when the length was not given
  return narrow;
}

}  // namespace kelv::platform
