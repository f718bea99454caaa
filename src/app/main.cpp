// TQTODAY: the host's start (a malformed preview date refused), then the run.
#include "app/run_sequence.h"
#include "platform/host_start.h"
#include "platform/preview_date.h"

int main(int argc, char** argv) {
    platform::StartHostProcess(argc, argv);
    platform::RefuseMalformedPreviewDate(app::ProgramName);
    app::RunTqToday();
}
