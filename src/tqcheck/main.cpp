// TQCHECK, the same entry on Linux and Windows: checks TQTODAY's events files
// and reports what TQTODAY would pass over, cut or misread. The process starts
// as TQTODAY's does, so that a break (Ctrl-C, SIGTERM, SIGHUP) comes to the
// run as a break, and a closed standard output or a file-size limit as a
// failed write, which the end of the run reports.
#include <iostream>
#include <string>
#include <vector>

#include "platform/host_start.h"
#include "toolkit/tool_output.h"
#include "tqcheck/report.h"
#include "tqcheck/run.h"

int main(int argc, char** argv) {
    platform::StartHostProcess(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int exitCode = tqcheck::RunTqCheck(args, std::cout, std::cerr);
    return toolkit::FinishOutput(tqcheck::ProgramName, std::cout, std::cerr, exitCode, tqcheck::ExitUnreadable);
}
