// The run: every step from start to end, and the exit procedure that closes
// the run's files on every way out.
#pragma once

namespace app {

/// The whole run; ends the process.
[[noreturn]] void RunTqToday();

/// The exit procedure: closes the events file, the output file and the user
/// file (their errors discarded), then puts back the procedure it replaced.
void CloseAllFiles();

}  // namespace app
