// TQTODAY on POSIX: the host's start, then the run.
#include "app/run_sequence.h"
#include "platform/command_line_posix.h"

int main(int argc, char** argv) {
    platform::StartHostProcess(argc, argv);
    app::RunTqToday();
}
