/*
 * Installs the break signals before joining the arguments into one tail; with no arguments after
 * the program's name the tail is empty.
 */
#include "platform/host_start.h"

#include <string>

#include "platform/break_posix.h"
#include "platform/command_tail.h"
#include "platform/cp437.h"

namespace platform {

void StartHostProcess(int argc, char** argv) {
    InstallBreakSignals();
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += Utf8ToCp437(argv[i]);
    }
    SetCommandTail(tail);
}

}  // namespace platform
