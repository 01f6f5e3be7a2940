/*
 * Converts UTF-8 to UTF-16 in a movable global block and hands that block to the clipboard.
 */
#include "platform/window/clipboard.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {

bool SetClipboardText(const char* text) {
  const char* utf8 = text ? text : "";
  // Length -1 counts the terminator too: "abc" gives 4 units, so 8 bytes.
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (units <= 0 || !OpenClipboard(nullptr)) return false;
  bool placed = false;
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size_t(units) * sizeof(wchar_t))) {
    if (auto* wide = static_cast<wchar_t*>(GlobalLock(memory))) {
      MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, units);
      GlobalUnlock(memory);
      // Emptied only after the copy is ready, so a failed allocation keeps the old contents.
      EmptyClipboard();
      placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    }
    if (!placed) GlobalFree(memory);  // once placed, the clipboard owns it
  }
  CloseClipboard();
  return placed;
}

}  // namespace kelv::platform
