/*
 * Feeds hand-made SDL events to TranslateSdlEvent and checks the Windows-style message, its packed
 * parameters and the keyboard state that come out, then drives the message queue and the closing
 * of a window. Translation does two things at once: it fills in a Message and it updates the table
 * that GetKeyboardState copies, so earlier events change what later ones report. Keyboard state
 * and queue both outlive a single test, which is why the fixture clears them. The queue tests need
 * no SDL events; they post directly to a window object defined here.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/window/keyboard.hpp"
#include "platform/window/messages.hpp"
#include "platform/window/sdl_events.hpp"
#include "platform/window/window_object.hpp"

namespace kelv::platform {
namespace {

// Fields not set here stay zero, the window id included, so the event belongs to no window.
SDL_Event Key(bool down, SDL_Keycode sym, bool repeat = false) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = sym;
  return event;
}

SDL_Event Button(bool down, uint8_t button, int x, int y) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = button;
  event.button.x = x;
  event.button.y = y;
  return event;
}

// Takes a fresh copy of the table each time and tests bit 7 alone, so a key that is merely toggled
// on does not count as held.
bool Held(uint8_t vk) {
  uint8_t state[256];
  GetKeyboardState(state);
  return state[vk] & 0x80;
}

class Messages : public ::testing::Test {
 protected:
  void SetUp() override { ResetKeyboardState(); }
  void TearDown() override {
    ResetKeyboardState();
    // A leftover message could still name a window from the finished test's stack, so the queue is
    // drained until PeekMessage finds nothing.
    Message msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {}  // leave an empty queue behind
  }
};

TEST_F(Messages, KeycodesBecomeVirtualKeys) {
  // The rows sit where the two numberings part: SDL letters are lower case but virtual keys use
  // 'A' to 'Z', SDL's F13 does not follow its F12, and its keypad 0 comes after keypad 9. A result
  // of 0 means the key has no virtual-key code.
  struct Case {
    SDL_Keycode sym;
    uint8_t vk;
  } cases[] = {
      {SDLK_LEFT, 0x25}, {SDLK_UP, 0x26}, {SDLK_RIGHT, 0x27}, {SDLK_DOWN, 0x28},
      {SDLK_PAGEUP, 0x21}, {SDLK_PAGEDOWN, 0x22}, {SDLK_END, 0x23}, {SDLK_HOME, 0x24},
      {SDLK_SPACE, 0x20}, {SDLK_ESCAPE, 0x1B}, {SDLK_RETURN, 0x0D},
      {SDLK_a, 'A'}, {SDLK_m, 'M'}, {SDLK_v, 'V'}, {SDLK_z, 'Z'}, {SDLK_0, '0'}, {SDLK_9, '9'},
      {SDLK_F1, 0x70}, {SDLK_F12, 0x7B}, {SDLK_F13, 0x7C}, {SDLK_F24, 0x87},
      {SDLK_LSHIFT, 0xA0}, {SDLK_RSHIFT, 0xA1}, {SDLK_LCTRL, 0xA2}, {SDLK_RCTRL, 0xA3},
      {SDLK_LALT, 0xA4}, {SDLK_RALT, 0xA5}, {SDLK_KP_0, 0x60}, {SDLK_KP_9, 0x69},
      {SDLK_UNKNOWN, 0}, {SDLK_AUDIOPLAY, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromSdlKeycode(c.sym), c.vk) << SDL_GetKeyName(c.sym);
}

// Key messages as the window procedure sees them: the virtual-key code in wParam, the modifier's
// generic code for Shift/Ctrl/Alt, and lParam's previous-state and transition bits.
TEST_F(Messages, KeyMessages) {
  // In lParam the low word is a repeat count of 1, bit 30 says the key was down before and bit 31
  // that it is being released, so a release gives 0xC0000001. Left Ctrl and right Alt are released
  // here without a press, so these bits must follow from the event and not from the tracked state.
  struct Case {
    SDL_Event event;
    uint32_t message;
    WPARAM vk;
    uint32_t lParam;
  } cases[] = {
      {Key(true, SDLK_LEFT), WM_KEYDOWN, 0x25, 0x00000001},
      {Key(true, SDLK_LEFT, true), WM_KEYDOWN, 0x25, 0x40000001},  // auto-repeat: was already down
      {Key(false, SDLK_LEFT), WM_KEYUP, 0x25, 0xC0000001},
      {Key(true, SDLK_RSHIFT), WM_KEYDOWN, 0x10, 0x00000001},
      {Key(false, SDLK_LCTRL), WM_KEYUP, 0x11, 0xC0000001},
      {Key(false, SDLK_RALT), WM_KEYUP, 0x12, 0xC0000001},
  };
  for (const Case& c : cases) {
    Message msg;
    ASSERT_TRUE(TranslateSdlEvent(c.event, &msg));
    EXPECT_EQ(msg.message, c.message);
    EXPECT_EQ(msg.wParam, c.vk);
    EXPECT_EQ(uint32_t(msg.lParam), c.lParam);
    EXPECT_EQ(msg.hwnd, nullptr);  // no window of ours has this SDL id
  }
  Message msg;
  // A key with no virtual-key code yields no message at all, rather than one carrying code 0.
  EXPECT_FALSE(TranslateSdlEvent(Key(true, SDLK_AUDIOPLAY), &msg));
}

TEST_F(Messages, KeyboardStateHasBit7WhileHeld) {
  Message msg;
  TranslateSdlEvent(Key(true, SDLK_w), &msg);
  TranslateSdlEvent(Key(true, SDLK_LSHIFT), &msg);
  EXPECT_TRUE(Held('W'));
  EXPECT_TRUE(Held(VK_SHIFT));
  EXPECT_TRUE(Held(VK_LSHIFT));
  EXPECT_FALSE(Held('S'));
  EXPECT_FALSE(Held(VK_CONTROL));

  // Shift is held while either side is: letting go of one side of two keeps it down.
  TranslateSdlEvent(Key(true, SDLK_RSHIFT), &msg);
  // Right Shift is still down at this point, so the generic code may not simply be cleared by the
  // release of either side.
  TranslateSdlEvent(Key(false, SDLK_LSHIFT), &msg);
  EXPECT_TRUE(Held(VK_SHIFT));
  TranslateSdlEvent(Key(false, SDLK_RSHIFT), &msg);
  EXPECT_FALSE(Held(VK_SHIFT));

  TranslateSdlEvent(Key(false, SDLK_w), &msg);
  EXPECT_FALSE(Held('W'));

  // Only bit 7 says "held"; the toggle bit flips once per press, not on auto-repeat.
  uint8_t state[256];
  // The press sets bit 7 and flips bit 0, giving 0x81; the repeat must leave that alone, and the
  // release clears bit 7 only, leaving 0x01.
  TranslateSdlEvent(Key(true, SDLK_CAPSLOCK), &msg);
  TranslateSdlEvent(Key(true, SDLK_CAPSLOCK, true), &msg);
  GetKeyboardState(state);
  EXPECT_EQ(state[VK_CAPITAL], 0x81);
  TranslateSdlEvent(Key(false, SDLK_CAPSLOCK), &msg);
  GetKeyboardState(state);
  EXPECT_EQ(state[VK_CAPITAL], 0x01);
}

// Mouse positions travel as two signed 16-bit words in lParam; buttons also mark the keyboard state.
TEST_F(Messages, MouseMessages) {
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = -3;
  motion.motion.y = 700;
  Message msg;
  ASSERT_TRUE(TranslateSdlEvent(motion, &msg));
  EXPECT_EQ(msg.message, WM_MOUSEMOVE);
  // -3 as a 16-bit word is 0xFFFD in the low half, and 700 is 0x02BC in the high half. The readers
  // must sign-extend, or x would come back as 65533.
  EXPECT_EQ(uint32_t(msg.lParam), 0x02BCFFFDu);
  EXPECT_EQ(GET_X_LPARAM(msg.lParam), -3);
  EXPECT_EQ(GET_Y_LPARAM(msg.lParam), 700);
  EXPECT_EQ(msg.wParam, 0u);

  // The rows depend on their order, because wParam lists the buttons held after the event.
  // Pressing right while left is down gives both flags; releasing left then leaves only the right
  // one.
  struct Case {
    SDL_Event event;
    uint32_t message;
    WPARAM flags;
  } cases[] = {
      {Button(true, SDL_BUTTON_LEFT, 10, 20), WM_LBUTTONDOWN, MK_LBUTTON},
      {Button(true, SDL_BUTTON_RIGHT, 10, 20), WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON},
      {Button(false, SDL_BUTTON_LEFT, 10, 20), WM_LBUTTONUP, MK_RBUTTON},
      {Button(true, SDL_BUTTON_MIDDLE, 10, 20), WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON},
      {Button(false, SDL_BUTTON_MIDDLE, 10, 20), WM_MBUTTONUP, MK_RBUTTON},
      {Button(false, SDL_BUTTON_RIGHT, 10, 20), WM_RBUTTONUP, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(TranslateSdlEvent(c.event, &msg));
    EXPECT_EQ(msg.message, c.message);
    EXPECT_EQ(msg.wParam, c.flags);
    EXPECT_EQ(GET_X_LPARAM(msg.lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(msg.lParam), 20);
  }
  EXPECT_FALSE(TranslateSdlEvent(Button(true, SDL_BUTTON_X1, 0, 0), &msg));
}

TEST_F(Messages, WheelDeltaInHighWordOfWParam) {
  // One notch is worth 120, so y = -2 gives -240, and a flipped wheel reverses the sign.
  struct Case {
    int y;
    uint32_t direction;
    int delta;
  } cases[] = {{1, SDL_MOUSEWHEEL_NORMAL, 120}, {-2, SDL_MOUSEWHEEL_NORMAL, -240}, {1, SDL_MOUSEWHEEL_FLIPPED, -120}};
  for (const Case& c : cases) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = c.y;
    wheel.wheel.direction = c.direction;
    Message msg;
    ASSERT_TRUE(TranslateSdlEvent(wheel, &msg));
    EXPECT_EQ(msg.message, WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(msg.wParam), c.delta);
  }
  // With only x set there is no vertical movement to report, so no message results.
  SDL_Event sideways{};
  sideways.type = SDL_MOUSEWHEEL;
  sideways.wheel.x = 1;
  Message msg;
  EXPECT_FALSE(TranslateSdlEvent(sideways, &msg));
}

// A window of the test's own making: records what reaches it.
struct RecordingWindow final : Window {
  std::vector<uint32_t> received;
  bool destroyed = false;
  LRESULT Receive(uint32_t message, WPARAM, LPARAM) override {
    received.push_back(message);
    // A value that default handling would not give, so a caller can tell that the result really
    // came from this window.
    return 7;
  }
  Rect ClientRect() const override { return {}; }
  Rect WindowRect() const override { return {}; }
  void Place(int, int, int, int, uint32_t) override {}
  void Show(bool) override {}
  bool Destroy() override {
    destroyed = true;
    // WM_DESTROY is delivered before Retire, while the handle still counts as a window.
    Receive(WM_DESTROY, 0, 0);
    Retire();
    return true;
  }
};

TEST_F(Messages, QueueHandsOutInOrderAndQuitLast) {
  RecordingWindow window;
  // Quit is posted first on purpose: it must wait until the ordinary messages have been taken.
  PostQuitMessage(3);
  EXPECT_TRUE(PostMessage(&window, WM_APP + 2, 0, 0));
  EXPECT_TRUE(PostMessage(nullptr, WM_APP + 5, 0, 0));

  Message msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_APP + 2);  // still there: looked at, not taken
  // Equal bounds select a single message number, while 0 and 0 mean no filter. The message skipped
  // over must stay queued for the next call.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_APP + 5, WM_APP + 5, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_APP + 5);  // the filter skips ahead
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_APP + 2);
  EXPECT_EQ(msg.hwnd, &window);
  EXPECT_EQ(DispatchMessage(&msg), 7);
  ASSERT_EQ(window.received.size(), 1u);
  EXPECT_EQ(window.received[0], WM_APP + 2);

  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));  // WM_QUIT comes once
}

// Closing goes WM_CLOSE -> default processing -> DestroyWindow -> WM_DESTROY; afterwards the
// handle is dead and what was queued for it is gone.
TEST_F(Messages, DefaultCloseDestroysAndKillsTheHandle) {
  RecordingWindow window;
  // Queued before the close so that the empty queue further down proves it was discarded.
  PostMessage(&window, WM_APP + 2, 0, 0);
  EXPECT_EQ(DefWindowProc(&window, WM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(window.destroyed);
  ASSERT_EQ(window.received.size(), 1u);
  EXPECT_EQ(window.received[0], WM_DESTROY);
  EXPECT_FALSE(IsWindow(&window));
  Message msg;
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  // The object itself is still alive on the stack, but its handle is dead: posting and destroying
  // report false, and sending gives 0 instead of the window's 7. The unchanged count of one shows
  // that none of these calls reached Receive.
  EXPECT_FALSE(PostMessage(&window, WM_APP + 2, 0, 0));
  EXPECT_FALSE(DestroyWindow(&window));
  EXPECT_EQ(SendMessage(&window, WM_APP, 0, 0), 0);
  EXPECT_EQ(window.received.size(), 1u);
}

}  // namespace
}  // namespace kelv::platform
