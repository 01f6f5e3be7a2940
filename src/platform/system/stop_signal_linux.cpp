#include "platform/system/stop_signal.hpp"

#include <SDL.h>

#include <atomic>
#include <csignal>

namespace kelv::platform {

namespace {

std::atomic<int> g_stopSignal{0};

// One exchange both records the request and tells whether one came before, so a second signal
// arriving while the first is handled still ends the process.
void OnStopSignal(int signal) {
  if (g_stopSignal.exchange(signal) != 0) {  // asked twice: stop now
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}

}  // namespace

void KeepSignalsFromSdl() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return g_stopSignal.load(); }

}  // namespace kelv::platform
