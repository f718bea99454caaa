// A whole run of TQIMPORT on the fake disk, its arguments, calendars, month
// files and a failure of the disk all from the input. Each input is run
// three times: on a sound disk; again on what that left (which changes
// nothing); and from the start with the failure. After every run nothing is
// left open. With the failure, every month file holds its old bytes or all
// of the sound run's new lines, and a run that did not do all the sound run
// did says so. The lines the sound run added show in TQTODAY's reading of
// their month on their day.
//
// The input: a byte of switches (the kind, --into, --wait), the failure's
// kind, its target and a number; then parts parted by lines "%%": more
// arguments (words parted by blanks), the calendar a.cal, the calendar
// b.cal, then month files, each its month's number byte and its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/dos_errors.h"
#include "platform/one_line_text.h"
#include "sharedfile/shared_driver.h"
#include "sources/event_line.h"
#include "sources/events_file.h"
#include "tqimport/run.h"

namespace {

constexpr size_t Header = 4;
constexpr std::string_view PartEnd = "\n%%\n";
constexpr std::string_view Board = "board";
constexpr std::string_view LineEnd = "\r\n";
constexpr char CtrlZ = 26;
constexpr size_t DaysLooked = 4;
constexpr const char* Calendars[] = {"a.cal", "b.cal"};
constexpr char Kinds[] = {'S', 'B', 'R'};
constexpr uint16_t FailureCodes[] = {platform::DosAccessDenied, platform::CriticalReadFault, 101, 29};

using Disk = std::map<std::string, std::string>;

struct Setup {
    std::vector<std::string> args;
    Disk files;         ///< every file, by its host name
    std::string board;  ///< the directory of the month files ("" the current one)
    uint8_t failure = 0, target = 0, number = 0;
};

std::vector<std::string_view> Parts(std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
        const size_t end = text.find(PartEnd);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + PartEnd.size());
    }
}

std::string MonthPath(const std::string& board, uint16_t month) {
    const std::string name(sources::MonthFileNameOf(month));
    return board.empty() ? name : board + "/" + name;
}

Setup SetupOf(const uint8_t* data, size_t size) {
    Setup setup;
    const uint8_t switches = data[0];
    setup.failure = data[1];
    setup.target = data[2];
    setup.number = data[3];
    if (switches % 4 != 3) setup.args = {"--kind", std::string(1, Kinds[switches % 4])};
    if ((switches & 4) != 0) {
        setup.board = Board;
        setup.args.insert(setup.args.end(), {"--into", setup.board});
    }
    if ((switches & 8) != 0) setup.args.insert(setup.args.end(), {"--wait", std::to_string(switches >> 4)});
    const std::vector<std::string_view> parts =
        Parts(std::string_view(reinterpret_cast<const char*>(data + Header), size - Header));
    std::string_view words = parts[0];
    while (!words.empty()) {
        const size_t blank = words.find(' ');
        if (blank != 0) setup.args.emplace_back(words.substr(0, blank));
        if (blank == std::string_view::npos) break;
        words.remove_prefix(blank + 1);
    }
    for (size_t i = 1; i < parts.size() && i <= 2; ++i) {
        setup.files[Calendars[i - 1]] = std::string(parts[i]);
        setup.args.emplace_back(Calendars[i - 1]);
    }
    for (size_t i = 3; i < parts.size(); ++i) {
        if (parts[i].empty()) continue;
        const auto month = static_cast<uint16_t>(static_cast<uint8_t>(parts[i][0]) % 12 + 1);
        setup.files[MonthPath(setup.board, month)] = std::string(parts[i].substr(1));
    }
    return setup;
}

struct Run {
    int exitCode = 0;
    std::string out, err;
    Disk files;
};

Disk DiskNow(const Disk& names) {
    Disk now;
    for (const auto& [name, bytes] : names) {
        if (fakedos::FileExists(name)) now[name] = fakedos::FileBytes(name);
    }
    return now;
}

// The month files a run may touch, and the calendars.
Disk Touchable(const Setup& setup) {
    Disk all = setup.files;
    for (uint16_t month = 1; month <= 12; ++month) all.insert({MonthPath(setup.board, month), ""});
    return all;
}

void PutDisk(const Setup& setup, const Disk& files) {
    runstate::ResetRunState();
    if (!setup.board.empty()) fakedos::AddDirectory(setup.board);
    for (const auto& [name, bytes] : files) fakedos::PutFile(name, bytes);
}

// Every line of the run's messages is one line of text: no control
// character of a calendar or a name reaches a terminal or a log.
void ExpectPlainLines(std::string_view text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto code = static_cast<unsigned char>(c);
        return c == '\n' || (code >= ' ' && code != 127);
    });
    if (!plain || !(text.empty() || text.back() == '\n')) {
        std::fprintf(stderr, "%s\n", platform::EscapedForOneLine(text).c_str());
        fuzz::Fail("messages are whole lines of no control character");
    }
}

// A run of TQIMPORT: its exit code, what it wrote, the files after it.
Run RunWithCode(const Setup& setup) {
    std::ostringstream out, err;
    Run run;
    int returned = -1;
    const int ended = fakedos::ExitCodeOf([&] { returned = tqimport::RunTqImport(setup.args, out, err); });
    run.exitCode = ended != -1 ? ended : returned;
    run.out = out.str();
    run.err = err.str();
    run.files = DiskNow(Touchable(setup));
    // A run ended by a break leaves its handles to the end of the process,
    // which closes them; the new file and the spool are gone at once.
    fuzz::Expect(ended != -1 || fakedos::OpenHandleCount() == 0, "no handle is left open");
    fuzz::Expect(!fakedos::ReplacementOpen() && !fakedos::SpoolOpen(), "no new file or spool is left");
    ExpectPlainLines(run.out);
    ExpectPlainLines(run.err);
    fuzz::Expect(run.exitCode == tqimport::ExitDone || run.exitCode == tqimport::ExitFailed ||
                     (ended == platform::BreakExitCode),
                 "the run ends 0, 2, or 255 at a break");
    if (run.exitCode != tqimport::ExitDone) {
        fuzz::Expect(run.err.find("tqimport: ") != std::string::npos, "a run that fails says why");
    }
    return run;
}

struct Taken {
    std::vector<std::string> entries[3];  // S, B, R
};

size_t TypeIndex(char type) { return type == sources::EventType ? 0 : type == sources::BirthdayType ? 1 : 2; }

// TQTODAY's reading of a month file on one day (a Sunday).
Taken TakenByTqToday(const std::string* bytes, uint16_t month, uint16_t day) {
    runstate::ResetRunState();
    core::Options.IncludeEvents = core::Options.IncludeReminders = core::Options.IncludeFileBirthdays = true;
    fakedos::SetDate(static_cast<uint8_t>(month), static_cast<uint8_t>(day), 0);
    sources::TodayKey.Assign(sources::MakeTodayKey());
    Taken taken;
    if (bytes == nullptr) return taken;
    const std::string name(sources::MonthFileName());
    fakedos::PutFile(name, *bytes);
    sharedfile::AssignShared(sources::EventsFile, name);
    runtime::ResetText(sources::EventsFile);
    fuzz::Expect(runtime::IoResult() == 0, "the month file opens");
    fuzz::Expect(fakedos::ExitCodeOf([] { sources::CollectFileEntries(); }) == -1,
                 "reading a month file never ends the run");
    const sources::DayList* lists[] = {&sources::EventList, &sources::BirthdayList, &sources::ReminderList};
    for (size_t i = 0; i < 3; ++i) {
        for (size_t n = 1; n <= lists[i]->Count(); ++n) taken.entries[i].emplace_back(lists[i]->At(n).View());
    }
    return taken;
}

// The lines a run added behind a month file's old text.
std::vector<std::string> AddedLines(const std::string& old, const std::string& now) {
    const std::string text = old.substr(0, old.find(CtrlZ));
    fuzz::Expect(now.starts_with(text), "a month file keeps its old text");
    std::string_view rest = std::string_view(now).substr(text.size());
    if (!text.empty() && !text.ends_with('\r') && !text.ends_with(LineEnd) && rest.starts_with(LineEnd)) {
        rest.remove_prefix(LineEnd.size());
    }
    std::vector<std::string> lines;
    while (!rest.empty()) {
        const size_t end = rest.find(LineEnd);
        fuzz::Expect(end != std::string_view::npos, "only whole CR LF lines are added");
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end + LineEnd.size());
    }
    return lines;
}

// The added lines of a month show in TQTODAY's reading on their day, behind
// what the old file gave on it.
void ExpectShownByTqToday(const Disk& before, const Disk& after, const Setup& setup) {
    size_t looked = 0;
    for (uint16_t month = 1; month <= 12 && looked < DaysLooked; ++month) {
        const std::string path = MonthPath(setup.board, month);
        const auto now = after.find(path);
        if (now == after.end()) continue;
        const auto was = before.find(path);
        const std::string old = was == before.end() ? std::string() : was->second;
        if (now->second == old) continue;
        std::map<uint16_t, std::vector<std::string>> byDay;
        for (const std::string& line : AddedLines(old, now->second)) {
            uint16_t keyMonth = 0, day = 0;
            fuzz::Expect(sources::KeyDate(sources::LineKey(line), keyMonth, day) && keyMonth == month,
                         "an added line has a key of its month");
            byDay[day].push_back(line);
        }
        for (const auto& [day, lines] : byDay) {
            if (looked++ == DaysLooked) break;
            const Taken oldTaken = TakenByTqToday(was == before.end() ? nullptr : &was->second, month, day);
            const Taken newTaken = TakenByTqToday(&now->second, month, day);
            Taken expected = oldTaken;
            for (const std::string& line : lines) {
                const char type = sources::LineType(line);
                fuzz::Expect(
                    type == sources::EventType || type == sources::BirthdayType || type == sources::ReminderType,
                    "an added line is an S, B or R line");
                const uint16_t weekday = type == sources::ReminderType ? sources::ReminderWeekday(line) : 0;
                auto& list = expected.entries[TypeIndex(type)];
                // Every line added shows: none goes past the 50 of a day.
                if (weekday == 0 || weekday == 1) {
                    list.emplace_back(sources::EntryText(line).View());
                }
            }
            for (size_t i = 0; i < 3; ++i) {
                fuzz::Expect(newTaken.entries[i] == expected.entries[i],
                             "the added lines show in TQTODAY on their day, behind the old ones");
            }
        }
    }
}

// Sets the failure the input names on a file that is there (setting one on a
// missing file would make it).
void SetFailure(const Setup& setup) {
    std::vector<std::string> targets;
    for (const auto& [name, bytes] : setup.files) targets.push_back(name);
    targets.push_back(fakedos::NextSpoolName());
    const std::string& target = targets[setup.target % targets.size()];
    const uint16_t code = FailureCodes[setup.number % 4];
    const int ok = setup.number / 4 % 4;
    switch (setup.failure % 8) {
        case 1: fakedos::FailReads(target, code, ok); break;
        case 2: fakedos::FailWrites(target, code); break;
        case 3: fakedos::FailSeeks(target, code, ok); break;
        case 4: fakedos::SetFreeSpace(static_cast<size_t>(setup.number) * (1 + setup.target)); break;
        case 5: fakedos::HoldUpdate(MonthPath(setup.board, static_cast<uint16_t>(setup.target % 12 + 1)), true); break;
        case 6:
            if (setup.files.count(target) != 0) fakedos::SetFileKind(target, platform::FileKind::Regular, 2);
            break;
        case 7: fakedos::PressBreakAtReplacementWrite(setup.number % 8); break;
        default: break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < Header) return 0;
    const Setup setup = SetupOf(data, size);
    PutDisk(setup, setup.files);
    const Disk start = DiskNow(Touchable(setup));
    const Run sound = RunWithCode(setup);
    fuzz::Expect(sound.exitCode != platform::BreakExitCode, "no break on a sound disk");

    PutDisk(setup, sound.files);
    const Run again = RunWithCode(setup);
    fuzz::Expect(again.files == sound.files, "a second run changes nothing");

    ExpectShownByTqToday(start, sound.files, setup);

    if (setup.failure % 8 == 0) return 0;
    PutDisk(setup, setup.files);
    SetFailure(setup);
    const Run failed = RunWithCode(setup);
    for (const auto& [name, bytes] : Touchable(setup)) {
        const auto now = failed.files.find(name);
        const auto was = start.find(name);
        const auto sure = sound.files.find(name);
        const bool asBefore = (now == failed.files.end()) == (was == start.end()) &&
                              (now == failed.files.end() || now->second == was->second);
        const bool asSound = (now == failed.files.end()) == (sure == sound.files.end()) &&
                             (now == failed.files.end() || now->second == sure->second);
        fuzz::Expect(asBefore || asSound, "a month file holds its old bytes or all the new lines");
    }
    if (failed.files != sound.files) {
        fuzz::Expect(failed.exitCode != tqimport::ExitDone, "a run that did less than a sound one fails");
    }
    return 0;
}
