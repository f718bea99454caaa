// Ctrl-C on POSIX: a break signal only sets the flag, and the next DOS file
// call's break check ends the run.
#include "platform/break_posix.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "platform/break_check.h"
#include "platform/dos_services.h"
#include "support/host_directory.h"

namespace platform {
namespace {

using BreakSignalsTest = hosttest::HostDirectoryTest;

TEST_F(BreakSignalsTest, BreakSignalOnlySetsTheFlagAndTheNextFileCallEndsTheProcess) {
    hosttest::WriteHostFile("FILE", "x");
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Without a handler: exit code 255.
        EXPECT_EXIT(
            {
                InstallBreakSignals();
                std::raise(signal);
                if (!BreakPending()) std::_Exit(1);
                DosHandle handle;
                OpenHandle("FILE", 0, handle);
                std::_Exit(2);
            },
            ::testing::ExitedWithCode(255), "")
            << "signal " << signal;
        // With one: it runs, the flag already cleared.
        EXPECT_EXIT(
            {
                InstallBreakSignals();
                SetBreakHandler([] { std::_Exit(BreakPending() ? 3 : 42); });
                std::raise(signal);
                int32_t position;
                MoveFilePointer(NoHandle, 0, SeekFromStart, position);
                std::_Exit(2);
            },
            ::testing::ExitedWithCode(42), "")
            << "signal " << signal;
    }
}

}  // namespace
}  // namespace platform
