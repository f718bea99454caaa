#include "tqcheck/run.h"

#include <string_view>
#include <utility>

#include "platform/cp437.h"
#include "platform/dos_errors.h"
#include "platform/host_files.h"
#include "sources/event_line.h"
#include "sources/today_key.h"
#include "sources/user_file.h"
#include "toolkit/dos_error_text.h"
#include "toolkit/tool_break.h"
#include "toolkit/tool_messages.h"
#include "toolkit/tool_options.h"
#include "tqcheck/check_file.h"
#include "tqcheck/day_counts.h"
#include "tqcheck/report.h"
#include "tqcheck/user_checks.h"

namespace tqcheck {
namespace {

constexpr std::string_view UsageLine = "usage: tqcheck [--help] [--version] [FILE...]\n";
constexpr std::string_view Help = "Checks TQTODAY events files as TQTODAY reads them (default: the board in the\n"
                                  "current directory, TODAY.JAN ... TODAY.DEC and TQUSERS.DAT).\n"
                                  "\n"
                                  "  -h, --help     show this help and exit\n"
                                  "      --version  show the version and exit\n"
                                  "\n"
                                  "Exit status: 0 no warnings, 1 warnings, 2 a file could not be read,\n"
                                  "3 an error found, 255 interrupted.\n";
constexpr std::string_view NoFileName = "no file name";
constexpr std::string_view NoEventsFile = "no events file (TODAY.JAN ... TODAY.DEC) in the current directory";
constexpr std::string_view Interrupted = "interrupted; the files not yet checked were not read";

struct RunState {
    std::ostream& out;
    std::ostream& err;
    bool warnings = false;
    bool unreadable = false;
    bool errors = false;
};

void Report(RunState& run, std::string_view name, const FileReport& report) {
    if (report.error != 0) {
        const std::string_view what = toolkit::KindWords(report.kind);
        const std::string why =
            what.empty() ? toolkit::OpenFailureText(report.error, report.kind) : message::NamedFileNotPlain(what);
        run.err << ReadFailureLine(name, why) << '\n';
        run.unreadable = true;
        return;
    }
    for (const Finding& finding : report.findings) run.out << FindingLine(name, finding) << '\n';
    run.out << SummaryLine(name, report.summary) << '\n';
    if (!report.findings.empty()) run.warnings = true;
}

// A named file: opened by its host path as the sysop named it, so that a
// long path or the host's own characters reach the file unchanged. A name
// that no file has exactly is matched as the board's own files are, as a
// DOS name in its directory, regardless of case.
void CheckNamedFile(RunState& run, const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty()) {
        run.err << ReadFailureLine(name, NoFileName) << '\n';
        run.unreadable = true;
        return;
    }
    std::string path = name;
    std::string matched;
    if (!platform::HostPathExists(name.c_str()) &&
        platform::DosNameInHostDirectory(platform::HostDirectoryOf(name), platform::Utf8ToCp437(base).c_str(),
                                         matched) == 0) {
        path = matched;
    }
    Report(run, name, CheckHostMonthFile(path, MonthOfFileName(base)));
}

// Days 1 to the month's last, as "1-31".
std::string DaysOf(uint16_t month) {
    std::vector<size_t> days;
    for (uint16_t day = 1; day <= sources::DaysInMonth(month); ++day) days.push_back(day);
    return LineRanges(days);
}

// Every month file found here, and a warning for each one missing or no
// plain file (a device, a directory, a FIFO), which TQTODAY reads as
// missing: it halts on each day of that month.
void CheckMonthFiles(RunState& run) {
    std::vector<uint16_t> missing;
    std::vector<std::pair<uint16_t, platform::FileKind>> notPlain;
    for (uint16_t month = 1; month <= 12; ++month) {
        const std::string_view name = sources::MonthFileNameOf(month);
        const FileReport report = CheckMonthFile(name, month);
        if (report.error == platform::DosFileNotFound) {
            missing.push_back(month);
        } else if (report.error != 0 && toolkit::IsNoPlainFile(report.kind)) {
            notPlain.emplace_back(month, report.kind);
        } else {
            Report(run, name, report);
        }
    }
    if (missing.size() == 12) {
        run.err << toolkit::ErrorLine(ProgramName, NoEventsFile) << '\n';
        run.unreadable = true;
        return;
    }
    for (const auto& [month, kind] : notPlain) {
        const std::string text = message::MonthFileNotPlain(toolkit::KindWords(kind), DaysOf(month));
        run.out << FileWarningLine(sources::MonthFileNameOf(month), text) << '\n';
        run.warnings = true;
    }
    for (uint16_t month : missing) {
        run.out << FileWarningLine(sources::MonthFileNameOf(month), message::MonthFileMissing(DaysOf(month))) << '\n';
        run.warnings = true;
    }
}

// The user file, when there is one: whole records, and birth dates that can
// match a day.
void CheckBoardUserFile(RunState& run) {
    const std::string_view name = sources::UserFileName;
    const UserFileReport report = CheckUserFile(name);
    if (report.error == platform::DosFileNotFound) return;
    if (report.error != 0 && toolkit::IsNoPlainFile(report.kind)) {
        run.out << FileWarningLine(name, message::UserFileNotPlain(toolkit::KindWords(report.kind))) << '\n';
        run.warnings = true;
        return;
    }
    if (report.error != 0) {
        run.err << ReadFailureLine(name, toolkit::OpenFailureText(report.error, report.kind)) << '\n';
        run.unreadable = true;
        return;
    }
    for (const Finding& finding : report.findings) run.out << RecordFindingLine(name, finding) << '\n';
    if (report.endsInRecord) {
        run.out << FileErrorLine(name, message::UserFileEndsInRecord(report.records)) << '\n';
        run.errors = true;
    }
    run.out << UserSummaryLine(name, report.records) << '\n';
    if (!report.findings.empty()) run.warnings = true;
}

}  // namespace

int RunTqCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // A break ends the run at the next file call: what was reported so far
    // is written out. TQCHECK writes no file, so nothing is left half done.
    const toolkit::BreakEnding ending(ProgramName, Interrupted, out, err);
    RunState run{out, err};
    toolkit::ToolArguments parsed;
    toolkit::ArgumentProblem problem;
    if (!toolkit::ParseToolArguments(args, {}, parsed, problem)) {
        err << toolkit::ErrorLine(ProgramName, problem.option, problem.what) << '\n' << UsageLine;
        return ExitUnreadable;
    }
    if (toolkit::AnswerHelpOrVersion(parsed, out, ProgramName, UsageLine, Help)) return ExitClean;
    const std::vector<std::string>& files = parsed.operands;
    if (files.empty()) {
        CheckMonthFiles(run);
        CheckBoardUserFile(run);
    } else {
        for (const std::string& file : files) CheckNamedFile(run, file);
    }
    if (run.errors) return ExitErrors;
    if (run.unreadable) return ExitUnreadable;
    return run.warnings ? ExitWarnings : ExitClean;
}

}  // namespace tqcheck
