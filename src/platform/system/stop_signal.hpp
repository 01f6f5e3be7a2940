#pragma once
// SIGINT and SIGTERM (Ctrl+C, Ctrl+Break and closing the console at a Windows console) as a request
// to stop. SDL would turn them into a quit event that only a window's message loop reads; a capture
// has no such loop, so both loops ask here instead and stop between frames, keeping what they wrote.

namespace kelv::platform {

// Keeps SDL from installing its own handlers (nothing to do on Windows). Call before SDL starts;
// until CatchStopSignals the signals keep their default action (a start-up or the mode dialog
// ends at once).
void KeepSignalsFromSdl();

// From here on the first SIGINT or SIGTERM is a request to stop between frames; a second one ends
// the process as the default action does (a stop that does not come).
void CatchStopSignals();

// The signal that asked to stop, or 0 while none has.
int StopSignal();

}  // namespace kelv::platform
