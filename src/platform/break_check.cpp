#include "platform/break_check.h"

#include <atomic>

#include "platform/dos_services.h"

namespace platform {

// Set in a signal handler or on the console's control thread: it must be a
// lock-free atomic to be safe in both.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> BreakFlag{false};

namespace {

BreakHandler TheBreakHandler = nullptr;

}  // namespace

void RaiseBreak() { BreakFlag = true; }

bool BreakPending() { return BreakFlag; }

// The flag is taken (once, whoever else looks at it: a signal may come
// between the check's load and here) and the run ends.
void ActOnBreak() {
    if (!BreakFlag.exchange(false)) return;
    if (TheBreakHandler != nullptr) TheBreakHandler();
    TerminateProcess(BreakExitCode);
}

void SetBreakHandler(BreakHandler handler) { TheBreakHandler = handler; }

}  // namespace platform
