/*
 * Checks the window layer against a live SDL display: window size and title, message flow from
 * posting to quit, SDL events turned into messages, and the adapter and mode list. The fixture
 * opens a window whose procedure records what it receives in a global list. Tests then post a
 * message or push SDL events, pump the queue until the quit message, and compare the record with
 * what they expect. The adapter test stands apart and opens no window itself.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "gpu/adapters.hpp"
#include "platform/window/display.hpp"
#include "platform/window/keyboard.hpp"
#include "platform/window/sdl_events.hpp"
#include "platform/window/window.hpp"

namespace kelv::platform {
using namespace kelv::gpu;
namespace {

std::vector<uint32_t> g_received;

// The demo's window procedure in miniature: 0x8002 destroys the window, WM_DESTROY quits.
LRESULT TestWndProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  // Recorded before it is acted on, so a message sent from inside DestroyWindow lands after the
  // one that caused it.
  g_received.push_back(message);
  if (message == WM_APP + 2) DestroyWindow(window);
  if (message == WM_DESTROY) PostQuitMessage(0);
  // WM_CLOSE has no case here, so the close button test relies on this default handling to destroy
  // the window.
  return DefWindowProc(window, message, wParam, lParam);
}

// Takes and dispatches messages until WM_QUIT, as the main loop does; gives up after a bounded
// number of empty polls so a lost message fails the test instead of hanging it.
bool RunUntilQuit(int* exitCode) {
  // Only empty polls count, and they add up over the whole run: 2000 of them at 1 ms or more each
  // give up after at least two seconds.
  for (int empty = 0; empty < 2000;) {
    Message msg;
    if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ++empty;
      SDL_Delay(1);
      continue;
    }
    // WM_QUIT ends the loop undispatched, so it never shows in the record; its wParam carries the
    // value given to PostQuitMessage.
    if (msg.message == WM_QUIT) {
      *exitCode = int(msg.wParam);
      return true;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return false;
}

class WindowOnDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the window is made, so messages from its creation count towards this test and
    // none from an earlier one do.
    g_received.clear();
    _window = CreateAppWindow({"vellumire- orvane", 320, 180, false, 0, TestWndProc});
    ASSERT_NE(_window, nullptr);
  }
  HWND _window = nullptr;
};

TEST_F(WindowOnDisplay, ClientAreaIsExactlyTheRequestedSize) {
  Rect client;
  ASSERT_TRUE(GetClientRect(_window, &client));
  EXPECT_EQ(client.left, 0);
  EXPECT_EQ(client.top, 0);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 180);

  SDL_Window* sdl = GetSdlWindow(_window);
  ASSERT_NE(sdl, nullptr);
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl, &width, &height);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 180);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "vellumire- orvane");
  ASSERT_TRUE(SetWindowText(_window, "vellumire- orvane - reloaded 10_intro.bb"));
  EXPECT_STREQ(SDL_GetWindowTitle(sdl), "vellumire- orvane - reloaded 10_intro.bb");
  EXPECT_FALSE(SetWindowText(nullptr, "no window"));

  // The frame-aware resize the window creation does keeps the client size.
  Rect outer;
  ASSERT_TRUE(GetWindowRect(_window, &outer));
  // Outer size plus whatever the client area lacks: an outer width of 326 around a client width of
  // 320 gives 326 + 320 - 320 = 326.
  int cx = (outer.right - outer.left) + 320 - client.right;
  int cy = (outer.bottom - outer.top) + 180 - client.bottom;
  ASSERT_TRUE(SetWindowPos(_window, nullptr, -1, -1, cx, cy, SWP_NOZORDER | SWP_NOOWNERZORDER));
  ASSERT_TRUE(GetClientRect(_window, &client));
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 180);
}

TEST_F(WindowOnDisplay, PostedAppMessageLeadsToDestroyAndQuit) {
  ASSERT_TRUE(PostMessage(_window, 0x8002, 0, 0));
  // Starts at -1 so that the 0 expected below can only come from the quit message.
  int exitCode = -1;
  ASSERT_TRUE(RunUntilQuit(&exitCode));
  EXPECT_EQ(exitCode, 0);
  // Guards the index below, as size() - 2 would wrap round on a shorter record.
  ASSERT_GE(g_received.size(), 2u);
  EXPECT_EQ(g_received[g_received.size() - 2], 0x8002u);
  EXPECT_EQ(g_received.back(), WM_DESTROY);
  EXPECT_FALSE(IsWindow(_window));
  EXPECT_NE(GetSdlWindow(_window), nullptr);  // kept, hidden, for the GL teardown
}

// Events that come through SDL's own queue: a key for our window, then the close button.
TEST_F(WindowOnDisplay, SdlEventsBecomeMessagesForTheWindow) {
  uint32_t id = SDL_GetWindowID(GetSdlWindow(_window));
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = id;
  key.key.state = SDL_PRESSED;
  key.key.keysym.sym = SDLK_RIGHT;
  ASSERT_EQ(SDL_PushEvent(&key), 1);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = id;
  ASSERT_EQ(SDL_PushEvent(&close), 1);

  int exitCode = -1;
  ASSERT_TRUE(RunUntilQuit(&exitCode));
  // Looks for presence only, not order or count, since other messages may come in between.
  auto seen = [](uint32_t message) {
    for (uint32_t m : g_received) if (m == message) return true;
    return false;
  };
  EXPECT_TRUE(seen(WM_KEYDOWN));
  EXPECT_TRUE(seen(WM_CLOSE));
  EXPECT_TRUE(seen(WM_DESTROY));
  uint8_t state[256];
  GetKeyboardState(state);
  // The high bit means held down; no key release was pushed, so it outlasts the window.
  EXPECT_TRUE(state[VK_RIGHT] & 0x80);
}

TEST(DisplayOnX, AdapterAndModes) {
  std::vector<GraphicsAdapter> adapters = EnumerateAdapters();
  ASSERT_FALSE(adapters.empty());
  EXPECT_FALSE(adapters[0].description.empty());
  EXPECT_EQ(adapters[0].software, IsSoftwareRenderer(adapters[0].description));
  EXPECT_TRUE(adapters[0].hasOutput);
  ASSERT_FALSE(adapters[0].modes.empty());
  for (const DisplayMode& mode : adapters[0].modes) {
    EXPECT_GT(mode.width, 0u);
    EXPECT_GT(mode.height, 0u);
  }
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYSCREEN), 0);
}

}  // namespace
}  // namespace kelv::platform
