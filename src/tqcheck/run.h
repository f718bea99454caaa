// TQCHECK's run: the arguments, the files to check, the report and the exit
// code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tqcheck {

inline constexpr int ExitClean = 0;
inline constexpr int ExitWarnings = 1;
inline constexpr int ExitUnreadable = 2;
inline constexpr int ExitErrors = 3;

/// Checks the files named (host names; a directory part is entered on the
/// host, the rest opened as a DOS name), or the board in the current
/// directory: every TODAY.JAN ... TODAY.DEC, a warning for each one missing,
/// and TQUSERS.DAT when it is there. Findings and summaries go to `out`,
/// files that cannot be read and usage errors to `err`. Returns 0 without
/// warnings, 1 with warnings, 2 when a file could not be read, 3 when an
/// error was found (a file that makes every run that reads it fail).
int RunTqCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tqcheck
