#include "platform/host_start.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/break_posix.h"
#include "platform/command_tail.h"
#include "platform/cp437.h"

namespace platform {
namespace {

constexpr const char* NullDevice = "/dev/null";
constexpr int LastStandardDescriptor = STDERR_FILENO;

// A standard descriptor the process was started without (`>&-`) would be
// the number of the next file the program opens, which would then take its
// report or be read as its input. Each is taken by the null device, opened
// the other way round, so that its reads or writes still fail as on a closed
// descriptor (EBADF) and the messages say so. The lowest free number is the
// one closed, since the numbers below it are open by then. When the null
// device cannot be opened the descriptor stays closed, as it was given.
void HoldClosedStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= LastStandardDescriptor; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int held = open(NullDevice, (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (held >= 0 && held != fd) close(held);
    }
}

}  // namespace

void StartHostProcess(int argc, char** argv) {
    HoldClosedStandardDescriptors();
    InstallBreakSignals();
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += Utf8ToCp437(argv[i]);
    }
    SetCommandTail(tail);
}

}  // namespace platform
