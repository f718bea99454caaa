// TQCHECK, the same entry on Linux and Windows: checks TQTODAY's events files
// and reports what TQTODAY would pass over, cut or misread. The process starts
// as TQTODAY's does, so that a break (Ctrl-C, SIGTERM, SIGHUP) comes to the
// run as a break, and a closed standard output or a file-size limit as a
// failed write, which the end of the run reports. Memory that the host
// cannot give is a reason on standard error and exit status 2.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "platform/host_start.h"
#include "toolkit/tool_messages.h"
#include "toolkit/tool_output.h"
#include "tqcheck/report.h"
#include "tqcheck/run.h"

namespace {

constexpr std::string_view OutOfMemory = "not enough memory for the check";

}  // namespace

int main(int argc, char** argv) {
    platform::StartHostProcess(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    int exitCode = tqcheck::ExitUnreadable;
    try {
        exitCode = tqcheck::RunTqCheck(args, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        // Nothing that grows with a file is kept; a host that cannot give
        // even that much ends the check with a reason, not an abort.
        std::cout.flush();
        std::cerr << toolkit::ErrorLine(tqcheck::ProgramName, OutOfMemory) << '\n';
    }
    return toolkit::FinishOutput(tqcheck::ProgramName, std::cout, std::cerr, exitCode, tqcheck::ExitUnreadable);
}
