#include "platform/system/stop_signal.hpp"

#include <atomic>
#include <csignal>

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {
namespace {

std::atomic<int> g_stopSignal{0};

// Ctrl+C, Ctrl+Break and the console closing, told on a thread of the system's: the first asks to
// stop between frames, a second ends the process as the default handler does.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (g_stopSignal.load() != 0) return FALSE;
  g_stopSignal.store(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
  return TRUE;
}

}  // namespace

void KeepSignalsFromSdl() {}  // no SDL on Windows: nothing installs handlers of its own

void CatchStopSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

int StopSignal() { return g_stopSignal.load(); }

}  // namespace kelv::platform
