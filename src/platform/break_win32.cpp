#include "platform/break_win32.h"

#include <atomic>

#include "platform/break_check.h"

namespace platform {
namespace {

// How long a closing console or a shutdown waits for the run to reach its
// next file call and end through its exit procedures; Windows ends the
// process itself soon after.
constexpr DWORD CloseGraceMs = 4000;

std::atomic<bool> KeyReadActive{false};
std::atomic<bool> BreakKey{false};
HANDLE WakeEvent = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            if (KeyReadActive) {
                BreakKey = true;
            } else {
                RaiseBreak();
            }
            SetEvent(WakeEvent);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            RaiseBreak();
            SetEvent(WakeEvent);
            Sleep(CloseGraceMs);
            return TRUE;
        case CTRL_LOGOFF_EVENT: return TRUE;
        default: return FALSE;
    }
}

}  // namespace

void InstallBreakHandler() {
    if (WakeEvent == nullptr) WakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void SetKeyReadActive(bool active) { KeyReadActive = active; }

bool TakeBreakKey() { return BreakKey.exchange(false); }

HANDLE BreakEvent() { return WakeEvent; }

}  // namespace platform
