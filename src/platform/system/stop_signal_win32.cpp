#include "platform/system/stop_signal.hpp"

#include <atomic>
#include <csignal>

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {
namespace {

std::atomic<int> g_stopSignal{0};

// Ctrl+C, Ctrl+Break and the console closing, told on a thread of the system's made for the event.
// Ctrl+C and Ctrl+Break: the first asks to stop between frames, a second ends the process as the
// default handler does. The console closing (and the session ending, should such an event come)
// asks the same, but the system ends the process as soon as this handler returns, whatever it
// answers, or about five seconds after the event if it never does. So the handler does not
// return: it holds the system off while the main loop stops between frames and the program writes
// what it rendered and finishes the video; the process then ends the ordinary way, through main's
// return and with main's exit code, which ends this thread too. A closing after Ctrl+C waits the
// same way: the stop it would ask for is already under way.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  int none = 0;
  const bool first = g_stopSignal.compare_exchange_strong(none, event == CTRL_C_EVENT ? SIGINT : SIGTERM);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return first ? TRUE : FALSE;
  for (;;) Sleep(INFINITE);
}

}  // namespace

void KeepSignalsFromSdl() {}  // no SDL on Windows: nothing installs handlers of its own

void CatchStopSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

int StopSignal() { return g_stopSignal.load(); }

}  // namespace kelv::platform
