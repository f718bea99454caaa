// The Ctrl-C flag and the break check that DOS makes at each of its file
// calls, the same on every host. What sets the flag is the host's own
// (break_posix.h: signals; break_win32.h: the console control handler).
#pragma once

#include <atomic>

namespace platform {

/// The Ctrl-C flag, set by RaiseBreak and taken by the break check. It is
/// here so that the check, made first in every file call, is one load of it
/// at the call.
extern std::atomic<bool> BreakFlag;

/// Sets the Ctrl-C flag. Safe to call from a signal handler and from another
/// thread.
void RaiseBreak();

/// Whether a break has arrived and not been acted on.
bool BreakPending();

/// What the break check does once it finds the flag set: takes the flag and
/// runs the break handler (SetBreakHandler); if there is none, or it returns,
/// the process ends with exit code 255.
void ActOnBreak();

/// The break check: acts on a break when the flag is set.
inline void CheckBreak() {
    if (BreakFlag.load(std::memory_order_relaxed)) ActOnBreak();
}

}  // namespace platform
