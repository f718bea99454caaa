#include "platform/break_posix.h"

#include <signal.h>

#include <csignal>

#include "platform/break_check.h"

namespace platform {
namespace {

void OnBreakSignal(int) { RaiseBreak(); }

}  // namespace

void InstallBreakSignals() {
    struct sigaction action{};
    action.sa_handler = OnBreakSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Started in the background of a shell, the program must neither stop
    // when it draws on the terminal nor wait to read a key from it.
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
    // Under a file-size limit a write is cut short (EFBIG), which the run
    // reports as a full disk, instead of the process being killed.
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
