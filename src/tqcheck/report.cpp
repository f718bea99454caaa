/*
 * Turns findings and counts into the finished output lines, each returned without a newline, which
 * the run adds as it writes them. The warning, error and summary lines start with the name as
 * ShownName escapes it, followed by a colon. Nothing is written or remembered here, so the order
 * of the lines is the caller's.
 */
#include "tqcheck/report.h"

#include <vector>

#include "platform/one_line_text.h"
#include "toolkit/counting.h"
#include "toolkit/dos_error_text.h"
#include "toolkit/tool_messages.h"
#include "tqcheck/day_counts.h"

namespace tqcheck {
namespace {

constexpr std::string_view CannotRead = "cannot read";

// The file's name as a line shows it: escaped (platform::EscapedHostNameForOneLine),
// since an operand may hold any byte.
std::string ShownName(std::string_view name) { return platform::EscapedHostNameForOneLine(name); }

}  // namespace

std::string FindingLine(std::string_view name, const Finding& finding) {
    return ShownName(name) + ":" + std::to_string(finding.line) + ": warning: " + finding.text;
}

std::string FileWarningLine(std::string_view name, std::string_view text) {
    return ShownName(name) + ": warning: " + std::string(text);
}

std::string FileErrorLine(std::string_view name, std::string_view text) {
    return ShownName(name) + ": error: " + std::string(text);
}

// Uses the same Finding as a month file does, but here its `line` holds the number of a record in
// the user file.
std::string RecordFindingLine(std::string_view name, const Finding& finding) {
    return ShownName(name) + ": record " + std::to_string(finding.line) + ": warning: " + finding.text;
}

std::string UserSummaryLine(std::string_view name, size_t records) {
    return ShownName(name) + ": " + toolkit::Count(records, "record", "records");
}

std::string SummaryLine(std::string_view name, const Summary& summary) {
    std::string line = ShownName(name) + ": " + std::to_string(summary.lines) +
                       (summary.lines == 1 ? " line" : " lines") + "; entries: " + std::to_string(summary.events) +
                       " S, " + std::to_string(summary.birthdays) + " B, " + std::to_string(summary.reminders) + " R; ";
    // Without a known month there is no set of days to compare with, so the line ends here and
    // daysWithoutEntry is not looked at.
    if (!summary.monthKnown) return line + "no month checked (the name is not TODAY.JAN to TODAY.DEC)";
    // Copied into a vector of size_t, the form LineRanges is given; days 3, 17, 18 and 19 come out
    // as "3, 17-19".
    const std::vector<size_t> days(summary.daysWithoutEntry.begin(), summary.daysWithoutEntry.end());
    return line + "days without any entry: " + (days.empty() ? std::string("none") : LineRanges(days));
}

std::string ReadFailureLine(std::string_view name, std::string_view why) {
    return toolkit::ErrorLine(ProgramName, name, std::string(CannotRead) + " (" + std::string(why) + ")");
}

}  // namespace tqcheck
