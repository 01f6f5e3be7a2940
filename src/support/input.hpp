#pragma once
// What the keyboard and mouse were doing at the last poll; the free-flying camera reads it.

#include <cstdint>

namespace kelv {

struct InputState {
  float mouseX = 0;
  float mouseY = 0;
  float mouseWheel = 0;  // running sum of wheel notches, never reset
  bool mouseLeft = false;
  bool mouseMiddle = false;
  bool mouseRight = false;
  bool keys[256] = {};   // indexed by virtual-key code, true while held
  uint8_t shift : 1 = 0;
  uint8_t ctrl : 1 = 0;
  uint8_t alt : 1 = 0;
  uint8_t otherBits : 5 = 0;
};

}  // namespace kelv
