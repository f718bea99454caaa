// TQIMPORT, the same entry on Linux and Windows: adds the entries of Unix
// calendar files to TQTODAY's events files. The process starts as TQTODAY's
// does, so that a break (Ctrl-C, SIGTERM, SIGHUP) and a file-size limit come
// to the run as a break and a full disk; the calendar files are named in the
// host's own names, as the arguments stand. A summary that could not be
// written whole (a closed standard output) is reported at the end.
#include <iostream>
#include <string>
#include <vector>

#include "platform/host_start.h"
#include "toolkit/tool_output.h"
#include "tqimport/run.h"

int main(int argc, char** argv) {
    platform::StartHostProcess(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int exitCode = tqimport::RunTqImport(args, std::cout, std::cerr);
    return toolkit::FinishOutput(tqimport::ProgramName, std::cout, std::cerr, exitCode, tqimport::ExitFailed);
}
