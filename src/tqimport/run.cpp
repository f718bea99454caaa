#include "tqimport/run.h"

#include <array>
#include <string_view>

#include "platform/dos_services.h"
#include "platform/host_files.h"
#include "sources/day_lists.h"
#include "sources/event_line.h"
#include "sources/today_key.h"
#include "toolkit/dos_error_text.h"
#include "toolkit/tool_messages.h"
#include "toolkit/tool_options.h"
#include "tqimport/calendar_file.h"
#include "tqimport/calendar_source.h"
#include "tqimport/entry_lines.h"
#include "tqimport/month_append.h"
#include "tqimport/report.h"

namespace tqimport {
namespace {

constexpr uint16_t MonthsInYear = 12;
constexpr std::string_view Interrupted = "interrupted; the month file being written, if any, is as it was before";
constexpr std::string_view CannotEnterText = "cannot enter";

constexpr std::string_view UsageLine = "usage: tqimport [--kind S|B|R] [--into DIR] FILE...\n";
constexpr std::string_view Help =
    "Adds the entries of calendar files to TQTODAY's events files TODAY.JAN ... TODAY.DEC.\n"
    "\n"
    "      --kind S|B|R  the kind of line written: S events (default), B birthdays,\n"
    "                    R reminders\n"
    "      --into DIR    the board's directory, which holds the month files\n"
    "                    (default: the current directory)\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Exit status: 0 done, 2 a file could not be read or written, a month file was\n"
    "left alone (LF line ends, a Ctrl-Z before its end; no month file changed)\n"
    "or the arguments are wrong, 255 interrupted.\n";

constexpr std::string_view KindOption = "--kind";
constexpr std::string_view IntoOption = "--into";
constexpr std::array<std::string_view, 2> ValueOptions{KindOption, IntoOption};
constexpr std::string_view NoCalendarFile = "no calendar file named";

struct Arguments {
    char type = sources::EventType;
    std::string into;
    std::vector<std::string> files;
};

// Gives the options their meaning; false with what is wrong.
bool TakeArguments(const toolkit::ToolArguments& given, Arguments& parsed, toolkit::ArgumentProblem& problem) {
    for (const auto& [option, value] : given.values) {
        if (option == IntoOption) {
            parsed.into = value;
        } else if (value == "S" || value == "s") {
            parsed.type = sources::EventType;
        } else if (value == "B" || value == "b") {
            parsed.type = sources::BirthdayType;
        } else if (value == "R" || value == "r") {
            parsed.type = sources::ReminderType;
        } else {
            problem = {option, "takes S, B or R, not " + value};
            return false;
        }
    }
    parsed.files = given.operands;
    return true;
}

// "WHAT (WHY)", what went wrong and the reason.
std::string Because(std::string_view what, std::string_view why) {
    return std::string(what) + " (" + std::string(why) + ")";
}

// A calendar, or a file it includes, that could not be read: the reader's
// "FILE: what went wrong", and that nothing was changed.
std::string CalendarProblem(std::string_view problem) {
    return toolkit::ErrorLine(ProgramName, std::string(problem) + std::string(NoMonthChanged));
}

// A break (Ctrl-C, SIGTERM, SIGHUP) ends the run at the next file call: the
// new file of a month being written is removed, so every month file holds
// either its old bytes or all of its new lines.
std::ostream* BreakOut = nullptr;
std::ostream* BreakErr = nullptr;

void EndAtBreak() {
    AbandonPendingAppend();
    if (BreakOut != nullptr) BreakOut->flush();
    if (BreakErr != nullptr) *BreakErr << toolkit::ErrorLine(ProgramName, Interrupted) << '\n' << std::flush;
    platform::TerminateProcess(platform::BreakExitCode);
}

}  // namespace

int RunTqImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    BreakOut = &out;
    BreakErr = &err;
    platform::SetBreakHandler(EndAtBreak);
    toolkit::ToolArguments given;
    toolkit::ArgumentProblem wrong;
    Arguments arguments;
    if (!toolkit::ParseToolArguments(args, ValueOptions, given, wrong) || !TakeArguments(given, arguments, wrong)) {
        err << toolkit::ErrorLine(ProgramName, wrong.option, wrong.what) << '\n' << UsageLine;
        return ExitFailed;
    }
    if (toolkit::AnswerHelpOrVersion(given, out, ProgramName, UsageLine, Help)) return ExitDone;
    if (arguments.files.empty()) {
        err << toolkit::ErrorLine(ProgramName, NoCalendarFile) << '\n' << UsageLine;
        return ExitFailed;
    }
    std::string problem;

    // Every calendar file is read through once before any month file is
    // touched, for its summary and to know that it can be read.
    std::array<bool, MonthsInYear> monthUsed{};
    for (const std::string& name : arguments.files) {
        CalendarReader reader;
        size_t notUtf8 = 0;
        const CalendarSink count{[&](const CalendarEntry& entry) {
                                     monthUsed[entry.month - 1] = true;
                                     EntryLines(entry, arguments.type, notUtf8);
                                 },
                                 [&](std::string_view file, size_t line, std::string_view why) {
                                     err << SkippedLine(file, line, why) << '\n';
                                 }};
        if (!ReadCalendarSource(name, reader, count, problem)) {
            err << CalendarProblem(problem) << '\n';
            return ExitFailed;
        }
        out << CalendarSummary(name, reader.calendar.counts, notUtf8) << '\n';
    }

    if (!arguments.into.empty()) {
        if (const uint16_t code = platform::CheckHostDirectory(arguments.into.c_str())) {
            const std::string why = toolkit::DosErrorText(code);
            err << toolkit::ErrorLine(ProgramName, arguments.into, Because(CannotEnterText, why)) << '\n';
            return ExitFailed;
        }
    }
    // Then again, each entry offered to its month as it is read: memory
    // holds the month files' entries and what goes in, not the calendars.
    std::array<MonthUpdate, MonthsInYear> months;
    for (uint16_t month = 1; month <= MonthsInYear; ++month) {
        if (monthUsed[month - 1]) {
            BeginMonthUpdate(months[month - 1], arguments.into, sources::MonthFileNameOf(month));
        }
    }
    // Every month file is read before any is written: one that is left
    // alone leaves all of them as they are.
    bool refused = false;
    for (uint16_t month = 1; month <= MonthsInYear; ++month) {
        const MonthUpdate& update = months[month - 1];
        if (!monthUsed[month - 1] || !update.result.Refused()) continue;
        err << toolkit::ErrorLine(ProgramName, sources::MonthFileNameOf(month),
                                  MonthRefusal(update.result, MonthHostPath(update)) + std::string(NoMonthChanged))
            << '\n';
        refused = true;
    }
    if (refused) {
        for (MonthUpdate& update : months) CancelMonthUpdate(update);
        return ExitFailed;
    }
    for (const std::string& name : arguments.files) {
        CalendarReader reader;
        size_t notUtf8 = 0;
        // The lines passed over were named in the first reading.
        const CalendarSink offer{[&](const CalendarEntry& entry) {
                                     OfferEntry(months[entry.month - 1], EntryLines(entry, arguments.type, notUtf8));
                                 },
                                 {}};
        if (!ReadCalendarSource(name, reader, offer, problem)) {
            for (MonthUpdate& update : months) CancelMonthUpdate(update);
            err << CalendarProblem(problem) << '\n';
            return ExitFailed;
        }
    }
    for (MonthUpdate& update : months) FinishMonthUpdate(update);

    int exitCode = ExitDone;
    for (uint16_t month = 1; month <= MonthsInYear; ++month) {
        if (!monthUsed[month - 1]) continue;
        const std::string_view name = sources::MonthFileNameOf(month);
        const MonthImport& result = months[month - 1].result;
        if (result.error != 0) {
            err << toolkit::ErrorLine(ProgramName, name, CannotAdd(result.error, MonthHostPath(months[month - 1])))
                << '\n';
            exitCode = ExitFailed;
        } else {
            out << MonthSummary(name, result) << '\n';
        }
    }
    return exitCode;
}

}  // namespace tqimport
