/*
 * Keeps the set of live windows and the single message queue, and routes calls on a handle to the
 * Window object behind it. Input and posted messages join the back of the queue; PeekMessage hands
 * them out, and DispatchMessage passes them to Receive, while SendMessage calls Receive directly.
 * Quitting is a flag beside the queue, not an entry in it. Nothing here locks.
 */
#include "platform/window/messages.hpp"

#include <deque>
#include <unordered_set>

#include "platform/window/window_object.hpp"

namespace kelv::platform {
namespace {

// Both live for the whole process: windows kept until exit may still retire themselves while
// statics are torn down.
std::unordered_set<const Window*>& LiveWindows() {
  static auto* live = new std::unordered_set<const Window*>;
  return *live;
}

std::deque<Message>& Queue() {
  static auto* queue = new std::deque<Message>;
  return *queue;
}

bool g_quitPosted = false;
int g_quitCode = 0;

bool Matches(const Message& msg, HWND window, uint32_t filterMin, uint32_t filterMax) {
  if (window && msg.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

}  // namespace

Window::Window() { LiveWindows().insert(this); }
Window::~Window() { Retire(); }

// Runs once per window: after an early call, the destructor's call finds _live false and returns.
void Window::Retire() {
  if (!_live) return;
  _live = false;
  LiveWindows().erase(this);
  DropMessagesFor(this);
}

bool IsWindow(HWND window) {
  // Looks up the pointer's value without dereferencing it, so a handle whose object is already
  // gone can still be tested.
  return window && LiveWindows().count(window) != 0;
}

void QueueMessage(const Message& msg) { Queue().push_back(msg); }

void DropMessagesFor(HWND window) {
  std::erase_if(Queue(), [window](const Message& msg) { return msg.hwnd == window; });
}

bool PeekMessage(Message* msg, HWND window, uint32_t filterMin, uint32_t filterMax, uint32_t removeFlags) {
  if (!msg) return false;
  // Pumping comes before the search, so input that has just arrived can satisfy this same call.
  PumpWindowEvents();
  std::deque<Message>& queue = Queue();
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    *msg = *it;
    // Erasing invalidates the iterator, which is harmless only because the function returns at
    // once.
    if (removeFlags & PM_REMOVE) queue.erase(it);
    return true;
  }
  Message quit{nullptr, WM_QUIT, WPARAM(intptr_t(g_quitCode)), 0};
  // Reached when no queued message matched, even if others are waiting. A call for one window
  // never gets WM_QUIT, and with PM_NOREMOVE the flag stays set for the next call.
  if (g_quitPosted && !window && Matches(quit, nullptr, filterMin, filterMax)) {
    *msg = quit;
    if (removeFlags & PM_REMOVE) g_quitPosted = false;
    return true;
  }
  return false;
}

bool TranslateMessage(const Message*) { return false; }

LRESULT DispatchMessage(const Message* msg) {
  // The window may have been destroyed after the message was taken from the queue.
  if (!msg || !IsWindow(msg->hwnd)) return 0;
  return msg->hwnd->Receive(msg->message, msg->wParam, msg->lParam);
}

bool PostMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (window && !IsWindow(window)) return false;
  QueueMessage({window, message, wParam, lParam});
  return true;
}

void PostQuitMessage(int exitCode) {
  g_quitPosted = true;
  g_quitCode = exitCode;
}

LRESULT SendMessage(HWND window, uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(window)) return 0;
  return window->Receive(message, wParam, lParam);
}

LRESULT DefWindowProc(HWND window, uint32_t message, WPARAM, LPARAM) {
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

bool DestroyWindow(HWND window) {
  return IsWindow(window) && window->Destroy();
}

bool GetClientRect(HWND window, Rect* rect) {
  if (!IsWindow(window) || !rect) return false;
  *rect = window->ClientRect();
  return true;
}

bool GetWindowRect(HWND window, Rect* rect) {
  if (!IsWindow(window) || !rect) return false;
  *rect = window->WindowRect();
  return true;
}

bool SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, uint32_t flags) {
  if (!IsWindow(window)) return false;
  window->Place(x, y, cx, cy, flags);
  return true;
}

bool ShowWindow(HWND window, int command) {
  if (!IsWindow(window)) return false;
  window->Show(command != SW_HIDE);
  return true;
}

}  // namespace kelv::platform
