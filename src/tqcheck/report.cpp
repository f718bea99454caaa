#include "tqcheck/report.h"

#include <vector>

#include "platform/dos_errors.h"
#include "runtime/io_result.h"
#include "tqcheck/day_counts.h"

namespace tqcheck {
namespace {

std::string_view DosErrorName(uint16_t code) {
    switch (code) {
    case platform::DosFileNotFound: return "file not found";
    case platform::DosPathNotFound: return "path not found";
    case platform::DosTooManyOpenFiles: return "too many open files";
    case platform::DosAccessDenied: return "access denied";
    case platform::DosSharingViolation: return "sharing violation";
    case runtime::IoDiskWrite: return "disk full";
    case platform::CriticalWriteProtected: return "write-protected";
    case platform::CriticalDriveNotReady: return "drive not ready";
    case platform::CriticalWriteFault: return "write fault";
    case platform::CriticalReadFault: return "read fault";
    case platform::CriticalGeneralFailure: return "general failure";
    default: return {};
    }
}

}  // namespace

std::string FindingLine(std::string_view name, const Finding& finding) {
    return std::string(name) + ":" + std::to_string(finding.line) + ": warning: " + finding.text;
}

std::string SummaryLine(std::string_view name, const Summary& summary) {
    std::string line = std::string(name) + ": " + std::to_string(summary.lines) +
                       (summary.lines == 1 ? " line" : " lines") + "; entries: " + std::to_string(summary.events) +
                       " S, " + std::to_string(summary.birthdays) + " B, " + std::to_string(summary.reminders) +
                       " R; ";
    if (!summary.monthKnown) return line + "no month checked (the name is not TODAY.JAN to TODAY.DEC)";
    const std::vector<size_t> days(summary.daysWithoutEntry.begin(), summary.daysWithoutEntry.end());
    return line + "days without any entry: " + (days.empty() ? std::string("none") : LineRanges(days));
}

std::string DosErrorText(uint16_t error) {
    std::string text = "DOS error " + std::to_string(error);
    const std::string_view what = DosErrorName(error);
    if (!what.empty()) text += ": " + std::string(what);
    return text;
}

std::string ReadErrorLine(std::string_view name, uint16_t error) {
    return "tqcheck: " + std::string(name) + ": cannot read (" + DosErrorText(error) + ")";
}

}  // namespace tqcheck
