// TQIMPORT's run: the arguments, the calendar files read, the month files
// appended to, the summary and the exit code.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tqimport {

/// The name that starts each of TQIMPORT's error lines.
inline constexpr std::string_view ProgramName = "tqimport";

inline constexpr int ExitDone = 0;
inline constexpr int ExitFailed = 2;

/// tqimport [--kind S|B|R] [--into DIR] [--wait SECONDS] FILE... (or --help, --version): reads every calendar file
/// (host names) first, then enters DIR on the host and adds the entries to
/// its month files (DOS names, TODAY.JAN ... TODAY.DEC). A summary goes to
/// `out`, failures and usage errors to `err`. Every month file is read before
/// any is written; one that must be left alone leaves all of them unchanged.
/// Returns 0, or 2 when a file could not be read or written, a month file was
/// left alone or the arguments are wrong.
int RunTqImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tqimport
