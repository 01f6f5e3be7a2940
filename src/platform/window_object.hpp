#pragma once
// Inside the layer: what a window handle points at. Every kind of window (the SDL window, a dialog,
// a dialog's control) answers the same few requests; the message calls validate a handle against
// the set of live windows before they touch it.

#include "platform/messages.hpp"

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

// Turns the pending SDL events into queued messages (nothing when SDL's events are not running).
void PumpWindowEvents();

// Appends a message to the queue as PostMessage does, without checking the window.
void QueueMessage(const Message& msg);

// Drops every queued message addressed to window.
void DropMessagesFor(HWND window);

}  // namespace kelv::platform
