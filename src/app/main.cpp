// TQTODAY: the host's start, then the run.
#include "app/run_sequence.h"
#include "platform/host_start.h"

int main(int argc, char** argv) {
    platform::StartHostProcess(argc, argv);
    app::RunTqToday();
}
