#include "platform/break_check.h"

#include <atomic>

#include "platform/dos_services.h"

namespace platform {
namespace {

// Set in a signal handler or on the console's control thread: it must be a
// lock-free atomic to be safe in both.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> BreakFlag{false};
BreakHandler TheBreakHandler = nullptr;

// A break that has come: the flag is taken (once, whoever else looks at it)
// and the run ends.
void ActOnBreak() {
    if (!BreakFlag.exchange(false)) return;
    if (TheBreakHandler != nullptr) TheBreakHandler();
    TerminateProcess(BreakExitCode);
}

}  // namespace

void RaiseBreak() { BreakFlag = true; }

bool BreakPending() { return BreakFlag; }

void CheckBreak() {
    // Every file call loads the flag; the atomic exchange that takes it is
    // made only once it is set.
    if (BreakFlag.load(std::memory_order_relaxed)) ActOnBreak();
}

void SetBreakHandler(BreakHandler handler) { TheBreakHandler = handler; }

}  // namespace platform
