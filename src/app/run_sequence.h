// The run: every step from start to end, and the exit procedure that closes
// the run's files on every way out.
#pragma once

#include <string_view>

namespace app {

/// The program's name, at the head of each line it writes to standard error.
inline constexpr std::string_view ProgramName = "tqtoday";

/// The whole run; ends the process.
[[noreturn]] void RunTqToday();

/// The exit procedure: closes the events file, the output file and the user
/// file (their errors discarded), then puts back the procedure it replaced.
void CloseAllFiles();

}  // namespace app
