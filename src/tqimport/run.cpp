#include "tqimport/run.h"

#include <algorithm>
#include <array>
#include <new>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/dos_errors.h"
#include "platform/host_files.h"
#include "platform/one_line_text.h"
#include "sources/day_lists.h"
#include "sources/event_line.h"
#include "sources/today_key.h"
#include "toolkit/dos_error_text.h"
#include "toolkit/tool_break.h"
#include "toolkit/tool_messages.h"
#include "toolkit/tool_options.h"
#include "tqimport/calendar_file.h"
#include "tqimport/calendar_source.h"
#include "tqimport/entry_lines.h"
#include "tqimport/entry_spool.h"
#include "tqimport/month_append.h"
#include "tqimport/report.h"
#include "tqimport/whole_message.h"

namespace tqimport {
namespace {

constexpr uint16_t MonthsInYear = 12;
constexpr std::string_view Interrupted = "interrupted; the month file being written, if any, is as it was before";
constexpr std::string_view OutOfMemory = "not enough memory for the import; no month file changed";
constexpr std::string_view OutOfMemoryAfterWrites =
    "not enough memory for the import; the month file being written, if any, is as it was before";
constexpr std::string_view CannotEnterText = "cannot enter ({})";
constexpr std::string_view CannotSpoolText =
    "cannot keep the calendars' entries in a temporary file in {} ({}); no month file changed";

constexpr std::string_view UsageLine = "usage: tqimport [--kind S|B|R] [--into DIR] [--wait SECONDS] FILE...\n";
constexpr std::string_view Help = "Adds the entries of calendar files to TQTODAY's events files, TODAY.JAN ...\n"
                                  "TODAY.DEC.\n"
                                  "A FILE may be a pipe or a FIFO; - is standard input.\n"
                                  "\n"
                                  "      --kind S|B|R  the kind of line written: S events (default), B birthdays,\n"
                                  "                    R reminders\n"
                                  "      --into DIR    the board's directory, which holds the month files\n"
                                  "                    (default: the current directory)\n"
                                  "      --wait SECONDS\n"
                                  "                    how long to wait while another import has the board:\n"
                                  "                    0 to 3600 seconds (default 5; 0: try once)\n"
                                  "  -h, --help        show this help and exit\n"
                                  "      --version     show the version and exit\n"
                                  "\n"
                                  "Exit status: 0 done, 2 a file could not be read or written, a month file was\n"
                                  "left alone (LF line ends, a Ctrl-Z before its end, no plain file of one name,\n"
                                  "an owner, attribute or directory a new file cannot keep, another user's symbolic\n"
                                  "link in a directory others can write, a read-only file system, an append-only\n"
                                  "or immutable file, the board's lock held: no month file changed; or a program\n"
                                  "keeping it open for writing) or the arguments are wrong, 255 interrupted.\n";

constexpr std::string_view KindOption = "--kind";
constexpr std::string_view IntoOption = "--into";
constexpr std::string_view WaitOption = "--wait";
constexpr std::array<std::string_view, 3> ValueOptions{KindOption, IntoOption, WaitOption};
// --wait takes whole seconds up to an hour; more is not a wait but a hang.
constexpr uint32_t MaxWaitSeconds = 3600;
constexpr uint32_t MillisecondsPerSecond = 1000;
constexpr std::string_view WaitRange = "takes a whole number of seconds from 0 to 3600, not {}";
constexpr std::string_view KindChoice = "takes S, B or R, not {}";
static_assert(UpdateWaitMilliseconds == 5 * MillisecondsPerSecond && MaxWaitSeconds == 3600,
              "the help and WaitRange give the default and the largest wait in words");
constexpr std::string_view NoCalendarFile = "no calendar file named";
constexpr std::string_view EmptyInto = "takes the board's directory, not an empty name";
constexpr std::string_view NoSuchBoard = "the board's directory does not exist";
constexpr std::string_view CurrentBoard = ".";

struct Arguments {
    char type = sources::EventType;
    std::string into;
    uint32_t waitMilliseconds = UpdateWaitMilliseconds;
    std::vector<std::string> files;
};

// "SECONDS" of --wait: digits only, at most MaxWaitSeconds; false otherwise.
bool TakeWaitSeconds(std::string_view value, uint32_t& milliseconds) {
    if (value.empty()) return false;
    uint32_t seconds = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') return false;
        seconds = seconds * 10 + static_cast<uint32_t>(c - '0');
        if (seconds > MaxWaitSeconds) return false;
    }
    milliseconds = seconds * MillisecondsPerSecond;
    return true;
}

// Gives the options their meaning; false with what is wrong.
bool TakeArguments(const toolkit::ToolArguments& given, Arguments& parsed, toolkit::ArgumentProblem& problem) {
    for (const auto& [option, value] : given.values) {
        if (option == IntoOption) {
            // An empty name would be the current directory: a script whose
            // variable is empty must not import into whatever board it runs in.
            if (value.empty()) {
                problem = {option, std::string(EmptyInto)};
                return false;
            }
            parsed.into = value;
        } else if (option == WaitOption) {
            if (!TakeWaitSeconds(value, parsed.waitMilliseconds)) {
                problem = {option, Filled<WaitRange>(platform::EscapedForOneLine(value))};
                return false;
            }
        } else if (value == "S" || value == "s") {
            parsed.type = sources::EventType;
        } else if (value == "B" || value == "b") {
            parsed.type = sources::BirthdayType;
        } else if (value == "R" || value == "r") {
            parsed.type = sources::ReminderType;
        } else {
            problem = {option, Filled<KindChoice>(platform::EscapedForOneLine(value))};
            return false;
        }
    }
    parsed.files = given.operands;
    return true;
}

// A calendar, or a file it includes, that could not be read: the reader's
// "FILE: what went wrong", and that nothing was changed.
std::string CalendarProblem(std::string_view problem) {
    return toolkit::ErrorLine(ProgramName, Filled<NoMonthChanged>(problem));
}

// The temporary file that holds the calendars' entries failed; its directory
// is named, since a wrong TMPDIR is the likely cause.
std::string SpoolProblem(uint16_t code) {
    const std::string directory = platform::EscapedHostNameForOneLine(platform::SpoolDirectory());
    return toolkit::ErrorLine(ProgramName, Filled<CannotSpoolText>(directory, toolkit::DosErrorText(code)));
}

// The entries of one month, read from the spool at each reading of its
// month file; a spool that cannot be read back is noted in `failed`.
MonthEntries SpooledMonth(EntrySpool& spool, uint16_t month, uint16_t& failed) {
    return [&spool, month, &failed](const EntryTaker& take) -> uint16_t {
        const uint16_t code = OfferSpooledEntries(spool, month, take);
        if (code != 0 && failed == 0) failed = code;
        return code;
    };
}

// Refused for the user's permission: access denied to the month file or to
// the board's lock file, and no link the walk would not follow.
bool DeniedByPermission(const MonthImport& result) {
    if (const auto* failed = std::get_if<refusal::Failed>(&result.refusal)) {
        return failed->error == platform::DosAccessDenied;
    }
    const auto* lock = std::get_if<refusal::LockNotTaken>(&result.refusal);
    return lock != nullptr && lock->error == platform::DosAccessDenied;
}

// The line for a board whose every month file the user's permission
// refused, when the host names the owners and the board is not the user's
// own; empty otherwise, for the months' own lines.
std::string BoardRefusal(const std::string& into, const std::vector<MonthUpdate*>& used,
                         const std::vector<std::string>& args) {
    if (used.empty()) return {};
    for (const MonthUpdate* update : used) {
        if (!DeniedByPermission(update->Result())) return {};
    }
    BoardOwners owners{into.empty() ? std::string(CurrentBoard) : into, platform::CallingUserName(), {}, {}};
    owners.directoryOwner = platform::OwnerOfHostPath(owners.board.c_str());
    if (owners.caller.empty() || owners.directoryOwner.empty() || owners.caller == owners.directoryOwner) return {};
    for (uint16_t month = 1; month <= MonthsInYear; ++month) {
        std::string path;
        const std::string name(sources::MonthFileNameOf(month));
        if (platform::DosNameInHostDirectory(into, name.c_str(), path) != 0) continue;
        const std::string owner = platform::OwnerOfHostPath(path.c_str());
        if (owner.empty()) continue;
        if (std::find(owners.fileOwners.begin(), owners.fileOwners.end(), owner) == owners.fileOwners.end()) {
            owners.fileOwners.push_back(owner);
        }
    }
    return BoardNotWritable(owners, args);
}

// The months an import adds to, each its update.
struct Months {
    std::array<bool, MonthsInYear> used{};
    std::array<MonthUpdate, MonthsInYear> updates;
    /// Month files written whole so far, for the words of a run ended for
    /// want of memory.
    size_t written = 0;

    void CancelAll() {
        for (MonthUpdate& update : updates) update.Cancel();
    }
};

// Every calendar file is read once, before any month file is touched: each
// entry's lines go to the spool, for the summary and to know that the
// calendar can be read; a pipe or a FIFO gives its bytes only once. False
// when a calendar or the spool failed, said on `err`.
bool ReadCalendars(const Arguments& arguments, EntrySpool& spool, Months& months, std::ostream& out,
                   std::ostream& err) {
    if (const uint16_t code = OpenEntrySpool(spool)) {
        err << SpoolProblem(code) << '\n';
        return false;
    }
    for (const std::string& name : arguments.files) {
        CalendarReader reader;
        EntryTally tally;
        uint16_t spooled = 0;
        std::string problem;
        const CalendarSink taken{[&](const CalendarEntry& entry) {
                                     const std::vector<std::string> lines = EntryLines(entry, arguments.type, tally);
                                     if (lines.empty() || spooled != 0) return;
                                     months.used[entry.month - 1] = true;
                                     spooled = SpoolEntry(spool, entry.month, lines);
                                 },
                                 [&](std::string_view file, size_t line, std::string_view why) {
                                     err << SkippedLine(file, line, why) << '\n';
                                 }};
        if (!ReadCalendarSource(name, reader, taken, problem)) {
            err << CalendarProblem(problem) << '\n';
            return false;
        }
        if (spooled != 0) {
            err << SpoolProblem(spooled) << '\n';
            return false;
        }
        out << CalendarSummary(CalendarShownName(name), reader.calendar.counts, tally) << '\n';
    }
    return true;
}

// The board's directory (--into) can be entered; false, said on `err`, when
// not.
bool EnterBoard(const std::string& into, std::ostream& err) {
    if (into.empty()) return true;
    const uint16_t code = platform::CheckHostDirectory(into.c_str());
    if (code == 0) return true;
    if (code == platform::DosFileNotFound) {
        err << toolkit::ErrorLine(ProgramName, into, NoSuchBoard) << '\n';
    } else {
        err << toolkit::ErrorLine(ProgramName, into, Filled<CannotEnterText>(toolkit::DosErrorText(code))) << '\n';
    }
    return false;
}

// Takes the board's lock once for the whole import, every month file it
// adds to within one wait, before any of them is read (an import that gives
// up has read and changed none); then reads each month file once against
// its month's entries, which only then come from the spool: memory holds
// one month's entries and the lines that go in. Every month file is read
// before any is written: one that is left alone leaves all of them as they
// are. False, with every update cancelled and the reasons said on `err`,
// when one is.
bool LockAndReadMonths(const Arguments& arguments, const std::vector<std::string>& args, EntrySpool& spool,
                       Months& months, std::ostream& err) {
    std::vector<MonthUpdate*> used;
    for (uint16_t month = 1; month <= MonthsInYear; ++month) {
        if (!months.used[month - 1]) continue;
        months.updates[month - 1].Prepare(arguments.into, sources::MonthFileNameOf(month));
        used.push_back(&months.updates[month - 1]);
    }
    uint16_t spoolFailed = 0;
    if (LockMonthUpdates(used, arguments.waitMilliseconds) == 0) {
        for (uint16_t month = 1; month <= MonthsInYear && spoolFailed == 0; ++month) {
            if (months.used[month - 1]) {
                months.updates[month - 1].Read(SpooledMonth(spool, month, spoolFailed));
            }
        }
    }
    if (spoolFailed != 0) {
        months.CancelAll();
        err << SpoolProblem(spoolFailed) << '\n';
        return false;
    }
    // Where the user's permission refused them all, the board is named
    // once, with whose it is.
    if (const std::string line = BoardRefusal(arguments.into, used, args); !line.empty()) {
        err << toolkit::ErrorLine(ProgramName, line) << '\n';
        months.CancelAll();
        return false;
    }
    // The board's lock is the board's: a lock not had (held by another, or
    // a lock file not to be used) is said once, for the board.
    bool refused = false;
    bool lockSaid = false;
    for (uint16_t month = 1; month <= MonthsInYear; ++month) {
        const MonthUpdate& update = months.updates[month - 1];
        if (!months.used[month - 1] || !update.Result().Refused()) continue;
        refused = true;
        const Refusal& reason = update.Result().refusal;
        const std::string why = Filled<NoMonthChanged>(RefusalText(reason, update.HostPath()));
        if (!std::holds_alternative<refusal::LockHeld>(reason) &&
            !std::holds_alternative<refusal::LockNotTaken>(reason)) {
            err << toolkit::ErrorLine(ProgramName, sources::MonthFileNameOf(month), why) << '\n';
        } else if (!std::exchange(lockSaid, true)) {
            err << toolkit::ErrorLine(ProgramName, why) << '\n';
        }
    }
    if (refused) months.CancelAll();
    return !refused;
}

// Writes each month's new lines and says what each month took. A month file
// that someone changed while the import read and wrote it (a sysop's ">>",
// an editor) is read again and the month's entries offered again from the
// spool, under the same lock, so that what they wrote stays and the
// import's lines still go in. Returns the exit code.
int WriteMonths(EntrySpool& spool, Months& months, std::ostream& out, std::ostream& err) {
    uint16_t spoolFailed = 0;
    for (uint16_t month = 1; month <= MonthsInYear; ++month) {
        if (!months.used[month - 1]) continue;
        months.updates[month - 1].Finish(SpooledMonth(spool, month, spoolFailed));
        if (months.updates[month - 1].Result().added > 0) ++months.written;
    }
    int exitCode = ExitDone;
    for (uint16_t month = 1; month <= MonthsInYear; ++month) {
        if (!months.used[month - 1]) continue;
        const std::string_view name = sources::MonthFileNameOf(month);
        const MonthUpdate& update = months.updates[month - 1];
        if (update.Result().Refused()) {
            err << toolkit::ErrorLine(ProgramName, name, RefusalText(update.Result().refusal, update.HostPath()))
                << '\n';
            exitCode = ExitFailed;
        } else {
            out << MonthSummary(name, update.Result()) << '\n';
        }
    }
    return exitCode;
}

// The run in its phases: the arguments, the calendars read, the months
// locked and read, then written.
int RunImport(const std::vector<std::string>& args, Months& months, std::ostream& out, std::ostream& err) {
    // A break (Ctrl-C, SIGTERM, SIGHUP) ends the run at the next file call:
    // the new file of a month being written is removed, so every month file
    // holds either its old bytes or all of its new lines.
    const toolkit::BreakEnding ending(ProgramName, Interrupted, out, err, [&months] { months.CancelAll(); });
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
    EntrySpool spool;
    if (!ReadCalendars(arguments, spool, months, out, err) || !EnterBoard(arguments.into, err) ||
        !LockAndReadMonths(arguments, args, spool, months, err)) {
        return ExitFailed;
    }
    return WriteMonths(spool, months, out, err);
}

}  // namespace

int RunTqImport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Months months;
    try {
        return RunImport(args, months, out, err);
    } catch (const std::bad_alloc&) {
        // Memory holds one month's entries at a time; a host that cannot give
        // that much ends the run here, the new file of a month being written
        // removed, so every month file holds its old bytes or all its lines.
        months.CancelAll();
        out.flush();
        err << toolkit::ErrorLine(ProgramName, months.written == 0 ? OutOfMemory : OutOfMemoryAfterWrites) << '\n';
        return ExitFailed;
    }
}

}  // namespace tqimport
