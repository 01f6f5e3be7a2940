/*
 * Keeps the number of the latest SIGINT or SIGTERM in an atomic that the handler writes and
 * StopSignal reads.
 */
#include "platform/stop_signal.hpp"

#include <SDL.h>

#include <atomic>
#include <csignal>

namespace kelv::platform {

namespace {

std::atomic<int> g_stopSignal{0};

void OnStopSignal(int signal) { g_stopSignal.store(signal); }

}  // namespace

void CatchStopSignals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls that can be restarted resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

int StopSignal() { return g_stopSignal.load(); }

}  // namespace kelv::platform
