#pragma once
// Windows and their messages, in the shape the window procedure and the dialog procedure were
// written against: message numbers, wParam/lParam packing and the queue calls keep their Win32
// meaning, so that code runs as it stands. Underneath are, on Linux, SDL2 (the demo window) and
// GTK 3 or a script (the mode dialog); on Windows, real Win32 windows and dialogs (or the script).
//
// There is one message queue, the main thread's; every call here belongs to the main thread.
// A handle of a destroyed window stays harmless: calls on it do nothing and fail.

#include <cstdint>

namespace kelv::platform {

struct Window;             // a top-level window, a dialog or one of a dialog's controls
using HWND = Window*;      // null is no window
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WNDPROC = LRESULT (*)(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

struct Message {
  HWND hwnd = nullptr;     // null for thread messages such as WM_QUIT
  uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;  // wParam: one UTF-16 code unit of typed text
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_APP = 0x8000;

// The ids of the OK and Cancel buttons, in a dialog's WM_COMMAND and as a message box's result.
constexpr intptr_t IDOK = 1;
constexpr intptr_t IDCANCEL = 2;

// PeekMessage: leave the message in the queue or take it out.
constexpr uint32_t PM_NOREMOVE = 0;
constexpr uint32_t PM_REMOVE = 1;

// Mouse messages' wParam: which buttons and modifier keys are down.
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;  // one notch of the wheel

// SetWindowPos flags and ShowWindow commands.
constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_NOOWNERZORDER = 0x0200;
constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

// Packing of wParam and lParam: 16-bit words, the high ones at bit 16.
constexpr uint16_t LOWORD(uintptr_t value) { return uint16_t(value & 0xFFFF); }
constexpr uint16_t HIWORD(uintptr_t value) { return uint16_t((value >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(uint16_t low, uint16_t high) { return WPARAM(uint32_t(low) | uint32_t(high) << 16); }
constexpr LPARAM MAKELPARAM(uint16_t low, uint16_t high) { return LPARAM(uint32_t(low) | uint32_t(high) << 16); }
// Client coordinates of a mouse message: signed words, negative left of or above the client area.
constexpr int GET_X_LPARAM(LPARAM lParam) { return int16_t(LOWORD(uintptr_t(lParam))); }
constexpr int GET_Y_LPARAM(LPARAM lParam) { return int16_t(HIWORD(uintptr_t(lParam))); }
// WM_MOUSEWHEEL: a multiple of WHEEL_DELTA, positive when the wheel turns away from the user.
constexpr int GET_WHEEL_DELTA_WPARAM(WPARAM wParam) { return int16_t(HIWORD(wParam)); }

// Takes the next message without waiting: posted and input messages in the order they came, then
// WM_QUIT once PostQuitMessage was called and nothing else is queued. window null takes messages
// of any window and thread messages; filterMin = filterMax = 0 takes every message number.
// First turns the pending input of the system into messages. False when nothing matched.
bool PeekMessage(Message* msg, HWND window, uint32_t filterMin, uint32_t filterMax, uint32_t removeFlags);

// Typed text arrives as WM_CHAR messages of its own, made by the backend from the system's text
// input (so a key that types nothing makes none); this does nothing and returns false.
bool TranslateMessage(const Message* msg);

// Calls the procedure of msg->hwnd with the message; 0 when it has no live window.
LRESULT DispatchMessage(const Message* msg);

// Queues a message for a window (or, with window null, for the thread). False for a dead window.
bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Makes the queue hand out WM_QUIT with wParam = exitCode once it is otherwise empty.
void PostQuitMessage(int exitCode);

// Calls the window's procedure (or, for a dialog control, the control) at once and returns its result.
LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// What a window does with a message its procedure leaves alone: WM_CLOSE destroys the window;
// everything else is ignored. Returns 0.
LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Sends WM_DESTROY to the window's procedure, then takes the window off the screen and drops the
// messages still queued for it. The handle is dead afterwards.
bool DestroyWindow(HWND window);

// True while window is a live handle.
bool IsWindow(HWND window);

// The client area (left = top = 0) and the outer rectangle in screen coordinates, frame included.
bool GetClientRect(HWND window, Rect* rect);
bool GetWindowRect(HWND window, Rect* rect);

// Moves and/or sizes a window; cx and cy are outer sizes, frame included. insertAfter is ignored:
// the program never changes the stacking order.
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags);

// SW_HIDE hides, anything else shows.
bool ShowWindow(HWND window, int command);

}  // namespace kelv::platform
