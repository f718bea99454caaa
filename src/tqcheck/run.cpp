#include "tqcheck/run.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/cp437.h"
#include "platform/dos_errors.h"
#include "sources/today_key.h"
#include "tqcheck/check_file.h"
#include "tqcheck/report.h"

namespace tqcheck {
namespace {

constexpr std::string_view Usage = "usage: tqcheck [FILE...]\n"
                                   "Checks TQTODAY events files (default: TODAY.JAN ... TODAY.DEC here).\n";

struct RunState {
    std::ostream& out;
    std::ostream& err;
    bool warnings = false;
    bool unreadable = false;
};

void Report(RunState& run, std::string_view name, const FileReport& report) {
    if (report.error != 0) {
        run.err << ReadErrorLine(name, report.error) << '\n';
        run.unreadable = true;
        return;
    }
    for (const Finding& finding : report.findings) run.out << FindingLine(name, finding) << '\n';
    run.out << SummaryLine(name, report.summary) << '\n';
    if (!report.findings.empty()) run.warnings = true;
}

// A named file: its directory is entered on the host, so that only the last
// component goes to DOS (whose names stop at 64 characters).
void CheckNamedFile(RunState& run, const std::string& name) {
    const size_t slash = name.find_last_of('/');
    const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::error_code failure;
    const std::filesystem::path start = std::filesystem::current_path(failure);
    if (slash != std::string::npos && !failure) {
        std::filesystem::current_path(slash == 0 ? std::string("/") : name.substr(0, slash), failure);
    }
    if (failure || base.empty()) {
        run.err << "tqcheck: " << name << ": cannot read ("
                << (failure ? failure.message() : std::string("no file name")) << ")\n";
        run.unreadable = true;
    } else {
        Report(run, name, CheckMonthFile(platform::Utf8ToCp437(base), MonthOfFileName(base)));
    }
    if (slash != std::string::npos) std::filesystem::current_path(start, failure);
}

// Every month file found here; a missing one is passed over.
void CheckMonthFiles(RunState& run) {
    bool found = false;
    for (uint16_t month = 1; month <= 12; ++month) {
        const std::string_view name = sources::MonthFileNameOf(month);
        const FileReport report = CheckMonthFile(name, month);
        if (report.error == platform::DosFileNotFound) continue;
        found = true;
        Report(run, name, report);
    }
    if (!found) {
        run.err << "tqcheck: no events file (TODAY.JAN ... TODAY.DEC) in the current directory\n";
        run.unreadable = true;
    }
}

}  // namespace

int RunTqCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    RunState run{out, err};
    std::vector<std::string> files;
    bool options = true;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            out << Usage;
            return ExitClean;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            err << "tqcheck: unknown option " << arg << '\n' << Usage;
            return ExitUnreadable;
        } else {
            files.push_back(arg);
        }
    }
    if (files.empty()) {
        CheckMonthFiles(run);
    } else {
        for (const std::string& file : files) CheckNamedFile(run, file);
    }
    if (run.unreadable) return ExitUnreadable;
    return run.warnings ? ExitWarnings : ExitClean;
}

}  // namespace tqcheck
