// TQIMPORT's report: a summary line for each calendar file and each month
// file (standard output), and on standard error each calendar line passed
// over and each month file left alone. Each text of the report stands here
// once, and each name it shows (a file, a directory, an owner) is escaped
// here, as platform::EscapedHostNameForOneLine shows it, so that each line of
// the report is one plain line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tqimport/calendar_file.h"
#include "tqimport/entry_lines.h"
#include "tqimport/month_append.h"

namespace tqimport {

/// An error that ended the run before any month file was written: "WHAT;
/// no month file changed" (a format of whole_message.h).
inline constexpr std::string_view NoMonthChanged = "{}; no month file changed";

/// "FILE: N entries, N continuation lines, N comment lines; skipped: ...",
/// with what else the file held, and from `tally` the texts that were not
/// UTF-8 and the entries cut to a day's 50 lines.
std::string CalendarSummary(std::string_view name, const CalendarCounts& counts, const EntryTally& tally);

/// "FILE:LINE: skipped: why", a calendar line that does not come across.
std::string SkippedLine(std::string_view file, size_t line, std::string_view why);

/// "TODAY.JUL: N lines added, N already there", with the lines given twice
/// and the entries left out.
std::string MonthSummary(std::string_view name, const MonthImport& result);

/// Why a month file was left alone (MonthImport::refusal); `hostPath` names
/// it in the command that converts its line ends.
std::string RefusalText(const Refusal& reason, std::string_view hostPath);

/// Whose a board is that the importing user may not write: the owner of
/// its directory and those of its month files, each name once.
struct BoardOwners {
    std::string board;  ///< the board's directory as given, "." for the current one
    std::string caller;
    std::string directoryOwner;
    std::vector<std::string> fileOwners;
};

/// Once for the board, where every month file was refused for the user's
/// permission: "BOARD: the user U may not write this board, whose directory
/// belongs to O ...; no month file changed: import as its owner, sudo -u O
/// tqimport ARGS", the arguments as words of a POSIX shell.
std::string BoardNotWritable(const BoardOwners& owners, const std::vector<std::string>& args);

/// Why the new lines could not be written to the month file at `hostPath`:
/// "cannot add to it (DOS error ...)", or the host's reason where DOS's code
/// hides it (a loop of symbolic links), or that someone else changed
/// the file meanwhile.
std::string CannotAdd(uint16_t code, const std::string& hostPath);

}  // namespace tqimport
