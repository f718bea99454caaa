/*
 * Installs the break handler, then passes the system's wide command line through
 * CommandTailFromCommandLine to SetCommandTail.
 */
#include "platform/host_start.h"

#include <windows.h>

#include "platform/break_win32.h"
#include "platform/command_line_win32.h"
#include "platform/command_tail.h"

namespace platform {

void StartHostProcess(int, char**) {
    InstallBreakHandler();
    SetCommandTail(CommandTailFromCommandLine(GetCommandLineW()));
}

}  // namespace platform
