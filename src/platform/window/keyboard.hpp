#pragma once
// Virtual-key codes and the keyboard state, with the values the window procedure and the camera
// test against. Letters and digits are their upper-case ASCII codes ('A' 0x41, '0' 0x30).

#include <cstdint>

namespace kelv::platform {

constexpr uint8_t VK_LBUTTON = 0x01;
constexpr uint8_t VK_RBUTTON = 0x02;
constexpr uint8_t VK_MBUTTON = 0x04;
constexpr uint8_t VK_BACK = 0x08;
constexpr uint8_t VK_TAB = 0x09;
constexpr uint8_t VK_RETURN = 0x0D;
constexpr uint8_t VK_SHIFT = 0x10;
constexpr uint8_t VK_CONTROL = 0x11;
constexpr uint8_t VK_MENU = 0x12;  // Alt
constexpr uint8_t VK_PAUSE = 0x13;
constexpr uint8_t VK_CAPITAL = 0x14;
constexpr uint8_t VK_ESCAPE = 0x1B;
constexpr uint8_t VK_SPACE = 0x20;
constexpr uint8_t VK_PRIOR = 0x21;  // Page Up
constexpr uint8_t VK_NEXT = 0x22;   // Page Down
constexpr uint8_t VK_END = 0x23;
constexpr uint8_t VK_HOME = 0x24;
constexpr uint8_t VK_LEFT = 0x25;
constexpr uint8_t VK_UP = 0x26;
constexpr uint8_t VK_RIGHT = 0x27;
constexpr uint8_t VK_DOWN = 0x28;
constexpr uint8_t VK_SNAPSHOT = 0x2C;
constexpr uint8_t VK_INSERT = 0x2D;
constexpr uint8_t VK_DELETE = 0x2E;
constexpr uint8_t VK_LWIN = 0x5B;
constexpr uint8_t VK_RWIN = 0x5C;
constexpr uint8_t VK_APPS = 0x5D;
constexpr uint8_t VK_NUMPAD0 = 0x60;  // to VK_NUMPAD9 0x69
constexpr uint8_t VK_MULTIPLY = 0x6A;
constexpr uint8_t VK_ADD = 0x6B;
constexpr uint8_t VK_SUBTRACT = 0x6D;
constexpr uint8_t VK_DECIMAL = 0x6E;
constexpr uint8_t VK_DIVIDE = 0x6F;
constexpr uint8_t VK_F1 = 0x70;  // to VK_F24 0x87
constexpr uint8_t VK_NUMLOCK = 0x90;
constexpr uint8_t VK_SCROLL = 0x91;
constexpr uint8_t VK_LSHIFT = 0xA0;
constexpr uint8_t VK_RSHIFT = 0xA1;
constexpr uint8_t VK_LCONTROL = 0xA2;
constexpr uint8_t VK_RCONTROL = 0xA3;
constexpr uint8_t VK_LMENU = 0xA4;
constexpr uint8_t VK_RMENU = 0xA5;
constexpr uint8_t VK_OEM_1 = 0xBA;       // ;
constexpr uint8_t VK_OEM_PLUS = 0xBB;    // =
constexpr uint8_t VK_OEM_COMMA = 0xBC;
constexpr uint8_t VK_OEM_MINUS = 0xBD;
constexpr uint8_t VK_OEM_PERIOD = 0xBE;
constexpr uint8_t VK_OEM_2 = 0xBF;       // /
constexpr uint8_t VK_OEM_3 = 0xC0;       // `
constexpr uint8_t VK_OEM_4 = 0xDB;       // [
constexpr uint8_t VK_OEM_5 = 0xDC;       // backslash
constexpr uint8_t VK_OEM_6 = 0xDD;       // ]
constexpr uint8_t VK_OEM_7 = 0xDE;       // '

constexpr uint8_t KEY_DOWN_BIT = 0x80;    // held at the last input event taken from the system
constexpr uint8_t KEY_TOGGLE_BIT = 0x01;  // flips on every press

// The virtual-key code of an SDL keycode (SDL_Keycode's value), 0 for keys without one. Shift,
// Ctrl and Alt map to their left/right codes (VK_LSHIFT ...); key messages carry the generic ones.
uint8_t VirtualKeyFromSdlKeycode(int32_t keycode);

// Copies the 256-byte keyboard state indexed by virtual-key code: KEY_DOWN_BIT for keys and mouse
// buttons held, KEY_TOGGLE_BIT as toggled by presses. VK_SHIFT, VK_CONTROL and VK_MENU are down
// while either of their left/right keys is. Reflects the events turned into messages so far.
bool GetKeyboardState(uint8_t state[256]);

}  // namespace kelv::platform
