#pragma once
// SIGINT and SIGTERM as a request to stop. SDL would turn them into a quit event that only a
// window's message loop reads; a capture has no such loop, so both loops ask here instead and
// stop between frames, keeping what they wrote.

namespace kelv::platform {

// Installs the handlers (and keeps SDL from installing its own). Call before SDL starts.
void CatchStopSignals();

// The signal that asked to stop, or 0 while none has.
int StopSignal();

}  // namespace kelv::platform
