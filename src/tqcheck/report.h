// How TQCHECK reports: one line per finding, a summary line per file, and the
// line for a file that could not be read. Each line shows the file's NAME
// escaped, as platform::EscapedHostNameForOneLine shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tqcheck/check_file.h"

namespace tqcheck {

/// The name that starts each of TQCHECK's error lines.
inline constexpr std::string_view ProgramName = "tqcheck";

/// "NAME:LINE: warning: TEXT"
std::string FindingLine(std::string_view name, const Finding& finding);

/// "NAME: 31 lines; entries: 28 S, 2 B, 1 R; days without any entry: 3, 17-19"
std::string SummaryLine(std::string_view name, const Summary& summary);

/// "NAME: warning: TEXT", about a whole file
std::string FileWarningLine(std::string_view name, std::string_view text);

/// "NAME: error: TEXT": every run of TQTODAY that reads the file fails
std::string FileErrorLine(std::string_view name, std::string_view text);

/// "NAME: record 7: warning: TEXT"
std::string RecordFindingLine(std::string_view name, const Finding& finding);

/// "NAME: 120 records"
std::string UserSummaryLine(std::string_view name, size_t records);

/// "tqcheck: NAME: cannot read (WHY)", WHY as "DOS error 2: file not found"
std::string ReadFailureLine(std::string_view name, std::string_view why);

}  // namespace tqcheck
