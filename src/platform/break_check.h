// The Ctrl-C flag and the break check that DOS makes at each of its file
// calls, the same on every host. What sets the flag is the host's own
// (break_posix.h: signals; break_win32.h: the console control handler).
#pragma once

namespace platform {

/// Sets the Ctrl-C flag. Safe to call from a signal handler and from another
/// thread.
void RaiseBreak();

/// Whether a break has arrived and not been acted on.
bool BreakPending();

/// The break check: when the flag is set, clears it and runs the break
/// handler (SetBreakHandler); if there is none, or it returns, the process
/// ends with exit code 255.
void CheckBreak();

}  // namespace platform
