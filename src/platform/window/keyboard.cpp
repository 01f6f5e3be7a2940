/*
 * Holds one table of 256 key and button states, indexed by virtual-key code, which every function
 * here reads or writes. SetKeyDown records a change and refreshes the generic Shift, Ctrl and Alt
 * entries. MouseKeyFlags relies on that refresh, since it tests only the generic entries. The
 * table has no lock.
 */
#include "platform/window/keyboard.hpp"

#include <cstring>

#include "platform/window/window_object.hpp"

namespace kelv::platform {
namespace {

uint8_t g_keys[256] = {};

// A generic modifier is held while either of its sided keys is.
void UpdateGeneric(uint8_t generic, uint8_t left, uint8_t right) {
  bool held = (g_keys[left] | g_keys[right]) & KEY_DOWN_BIT;
  g_keys[generic] = uint8_t((g_keys[generic] & ~KEY_DOWN_BIT) | (held ? KEY_DOWN_BIT : 0));
}

}  // namespace

bool GetKeyboardState(uint8_t state[256]) {
  if (!state) return false;
  std::memcpy(state, g_keys, sizeof g_keys);
  return true;
}

void SetKeyDown(uint8_t vk, bool down) {
  if (vk == 0) return;
  uint8_t& key = g_keys[vk];
  // Runs before the down bit is set, so auto-repeat cannot flip the toggle: 0x00 becomes 0x81 when
  // pressed, 0x01 when released and 0x80 when pressed again.
  if (down && !(key & KEY_DOWN_BIT)) key ^= KEY_TOGGLE_BIT;
  key = uint8_t(down ? (key | KEY_DOWN_BIT) : (key & ~KEY_DOWN_BIT));
  UpdateGeneric(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  UpdateGeneric(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  UpdateGeneric(VK_MENU, VK_LMENU, VK_RMENU);
}

WPARAM MouseKeyFlags() {
  WPARAM flags = 0;
  if (g_keys[VK_LBUTTON] & KEY_DOWN_BIT) flags |= MK_LBUTTON;
  if (g_keys[VK_RBUTTON] & KEY_DOWN_BIT) flags |= MK_RBUTTON;
  if (g_keys[VK_MBUTTON] & KEY_DOWN_BIT) flags |= MK_MBUTTON;
  if (g_keys[VK_SHIFT] & KEY_DOWN_BIT) flags |= MK_SHIFT;
  if (g_keys[VK_CONTROL] & KEY_DOWN_BIT) flags |= MK_CONTROL;
  return flags;
}

void ResetKeyboardState() { std::memset(g_keys, 0, sizeof g_keys); }

}  // namespace kelv::platform
