#include "tqimport/run.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/dos_services.h"
#include "sources/day_lists.h"
#include "sources/event_line.h"
#include "sources/today_key.h"
#include "toolkit/counting.h"
#include "toolkit/dos_error_text.h"
#include "tqimport/calendar_file.h"
#include "tqimport/calendar_source.h"
#include "tqimport/entry_lines.h"
#include "tqimport/month_append.h"

namespace tqimport {
namespace {

constexpr uint16_t MonthsInYear = 12;
constexpr std::string_view Interrupted =
    "tqimport: interrupted; the month file being written, if any, is as it was before\n";
constexpr std::string_view Busy =
    ": another import is adding to it and did not finish in time; nothing added, try again later\n";

constexpr std::string_view Usage =
    "usage: tqimport [--kind S|B|R] [--into DIR] FILE...\n"
    "Adds the entries of calendar files to TQTODAY's events files TODAY.JAN ... TODAY.DEC.\n";

struct Arguments {
    char type = sources::EventType;
    std::string into;
    std::vector<std::string> files;
};

// Parses the arguments; false with a message for wrong ones.
bool ParseArguments(const std::vector<std::string>& args, Arguments& parsed, std::string& problem) {
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        const auto takeValue = [&](std::string_view option) {
            if (arg.size() > option.size() && arg.compare(0, option.size() + 1, std::string(option) + "=") == 0) {
                value = arg.substr(option.size() + 1);
                return true;
            }
            if (arg != option) return false;
            if (i + 1 == args.size()) {
                problem = std::string(option) + " needs a value";
                return true;
            }
            value = args[++i];
            return true;
        };
        if (!options || arg.empty() || arg[0] != '-' || arg == "-") {
            parsed.files.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (takeValue("--kind")) {
            if (!problem.empty()) return false;
            if (value == "S" || value == "s")
                parsed.type = sources::EventType;
            else if (value == "B" || value == "b")
                parsed.type = sources::BirthdayType;
            else if (value == "R" || value == "r")
                parsed.type = sources::ReminderType;
            else {
                problem = "--kind takes S, B or R, not " + value;
                return false;
            }
        } else if (takeValue("--into")) {
            if (!problem.empty()) return false;
            parsed.into = value;
        } else {
            problem = "unknown option " + arg;
            return false;
        }
    }
    if (parsed.files.empty()) problem = "no calendar file named";
    return problem.empty();
}

// The lines of a calendar that do not come across, one a line on standard
// error: "FILE:LINE: skipped: why".
void NameSkipped(std::ostream& err, std::string_view file, size_t line, std::string_view why) {
    err << file << ':' << line << ": skipped: " << why << '\n';
}

// A break (Ctrl-C, SIGTERM, SIGHUP) ends the run at the next file call: the
// new file of a month being written is removed, so every month file holds
// either its old bytes or all of its new lines.
std::ostream* BreakOut = nullptr;
std::ostream* BreakErr = nullptr;

void EndAtBreak() {
    AbandonPendingAppend();
    if (BreakOut != nullptr) BreakOut->flush();
    if (BreakErr != nullptr) *BreakErr << Interrupted << std::flush;
    platform::TerminateProcess(platform::BreakExitCode);
}

std::string CalendarLine(std::string_view name, const CalendarCounts& counts, size_t notUtf8) {
    std::string line =
        std::string(name) + ": " + toolkit::Count(counts.entries, "entry", "entries") + ", " +
        toolkit::Count(counts.continuations, "continuation line", "continuation lines") +
        "; skipped: " + toolkit::Count(counts.otherDateForms, "line in other date forms", "lines in other date forms") +
        ", " + toolkit::Count(counts.preprocessorLines, "preprocessor line", "preprocessor lines") + ", " +
        toolkit::Count(counts.otherLines, "other line", "other lines");
    if (counts.cutLines > 0) {
        line += "; " + toolkit::Count(counts.cutLines, "line", "lines") + " longer than " +
                std::to_string(CalendarLineLimit) + " bytes, cut there";
    }
    if (counts.includedFiles > 0) {
        line += "; " + toolkit::Count(counts.includedFiles, "file included", "files included");
    }
    if (notUtf8 > 0) {
        line += "; " + toolkit::Count(notUtf8, "text", "texts") + " not in UTF-8 (characters above 127 became '?')";
    }
    return line;
}

std::string MonthLine(std::string_view name, const MonthImport& result) {
    std::string line = std::string(name) + ": " + toolkit::Count(result.added, "line", "lines") + " added, " +
                       std::to_string(result.present) + " already there";
    if (result.dayFull > 0) {
        line += ", " + toolkit::Count(result.dayFull, "entry", "entries") + " left out (the day has " +
                std::to_string(sources::DayListEntries) + " entries)";
    }
    return line;
}

}  // namespace

int RunTqImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    BreakOut = &out;
    BreakErr = &err;
    platform::SetBreakHandler(EndAtBreak);
    Arguments arguments;
    std::string problem;
    if (!ParseArguments(args, arguments, problem)) {
        err << "tqimport: " << problem << '\n' << Usage;
        return ExitFailed;
    }

    // Every calendar file is read through once before any month file is
    // touched, for its summary and to know that it can be read. The host
    // names are made absolute first, as --into changes the directory.
    std::array<bool, MonthsInYear> monthUsed{};
    for (std::string& name : arguments.files) {
        CalendarReader reader;
        size_t notUtf8 = 0;
        const CalendarSink count{
            [&](const CalendarEntry& entry) {
                monthUsed[entry.month - 1] = true;
                EntryLines(entry, arguments.type, notUtf8);
            },
            [&](std::string_view file, size_t line, std::string_view why) { NameSkipped(err, file, line, why); }};
        if (!ReadCalendarSource(name, reader, count, problem)) {
            err << "tqimport: " << problem << "; no month file changed\n";
            return ExitFailed;
        }
        out << CalendarLine(name, reader.calendar.counts, notUtf8) << '\n';
        std::error_code failure;
        const std::filesystem::path absolute = std::filesystem::absolute(name, failure);
        if (!failure) name = absolute.string();
    }

    if (!arguments.into.empty()) {
        std::error_code failure;
        std::filesystem::current_path(arguments.into, failure);
        if (failure) {
            err << "tqimport: " << arguments.into << ": cannot enter (" << failure.message() << ")\n";
            return ExitFailed;
        }
    }
    // Then again, each entry offered to its month as it is read: memory
    // holds the month files' entries and what goes in, not the calendars.
    std::array<MonthUpdate, MonthsInYear> months;
    for (uint16_t month = 1; month <= MonthsInYear; ++month) {
        if (monthUsed[month - 1]) BeginMonthUpdate(months[month - 1], sources::MonthFileNameOf(month));
    }
    for (const std::string& name : arguments.files) {
        CalendarReader reader;
        size_t notUtf8 = 0;
        // The lines passed over were named in the first reading.
        const CalendarSink offer{
            [&](const CalendarEntry& entry) {
                OfferEntry(months[entry.month - 1], EntryLines(entry, arguments.type, notUtf8));
            },
            {}};
        if (!ReadCalendarSource(name, reader, offer, problem)) {
            for (MonthUpdate& update : months) CancelMonthUpdate(update);
            err << "tqimport: " << problem << "; no month file changed\n";
            return ExitFailed;
        }
    }
    for (MonthUpdate& update : months) FinishMonthUpdate(update);

    int exitCode = ExitDone;
    for (uint16_t month = 1; month <= MonthsInYear; ++month) {
        if (!monthUsed[month - 1]) continue;
        const std::string_view name = sources::MonthFileNameOf(month);
        const MonthImport& result = months[month - 1].result;
        if (result.busy) {
            err << "tqimport: " << name << Busy;
            exitCode = ExitFailed;
        } else if (result.error != 0) {
            err << "tqimport: " << name << ": cannot add to it (" << toolkit::DosErrorText(result.error) << ")\n";
            exitCode = ExitFailed;
        } else if (result.ctrlZBeforeEnd) {
            err << "tqimport: " << name
                << ": a Ctrl-Z stands before the end of the file, so lines added behind it would never be "
                   "read; nothing added (tqcheck shows where)\n";
            exitCode = ExitFailed;
        } else {
            out << MonthLine(name, result) << '\n';
        }
    }
    return exitCode;
}

}  // namespace tqimport
