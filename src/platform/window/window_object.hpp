#pragma once
// Inside the layer: what a window handle points at. Every kind of window (the demo window, a dialog,
// a dialog's control) answers the same few requests; the message calls validate a handle against
// the set of live windows before they touch it.

#include "platform/window/messages.hpp"

namespace kelv::platform {

struct Window {
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // What SendMessage and DispatchMessage deliver.
  virtual LRESULT Receive(uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
  virtual Rect ClientRect() const = 0;
  virtual Rect WindowRect() const = 0;
  virtual void Place(int x, int y, int cx, int cy, uint32_t flags) = 0;
  virtual void Show(bool visible) = 0;
  // Only top-level windows are destroyed by DestroyWindow; dialogs end through EndDialog.
  virtual bool Destroy() { return false; }

  // Takes the handle out of the live set early (a destroyed top-level window whose record stays).
  void Retire();

 private:
  bool _live = true;
};

// Turns the system's pending input into queued messages: SDL's events on Linux (nothing when they
// are not running), the Win32 message queue on Windows.
void PumpWindowEvents();

// Appends a message to the queue as PostMessage does, without checking the window.
void QueueMessage(const Message& msg);

// Drops every queued message addressed to window.
void DropMessagesFor(HWND window);

// Records a key or mouse button (by virtual-key code) going down or up in the keyboard state.
void SetKeyDown(uint8_t vk, bool down);

// The MK_ flags of the keyboard state: mouse buttons, Shift and Ctrl held.
WPARAM MouseKeyFlags();

// Forgets every held key and button (tests start from a clean keyboard).
void ResetKeyboardState();

}  // namespace kelv::platform
