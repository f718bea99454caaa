#include "sources/events_file.h"

#include <cstdint>
#include <string>

#include "core/run_options.h"
#include "runtime/console.h"
#include "runtime/io_result.h"
#include "runtime/line_reader.h"
#include "runtime/program_end.h"
#include "sources/event_line.h"
#include "sources/today_key.h"

namespace sources {

runtime::TextFileRecord EventsFile;

namespace {

constexpr std::string_view ReadingText = "Reading ";
constexpr std::string_view ProgressEnd = "!";

// Whether a line's key is today's.
bool IsTodaysKey(std::string_view key) { return key == TodayKey.View(); }

// A first look at a line, made for every line of the file: false when the
// line has a whole key and it is not today's (nothing of it is taken then,
// whatever its type), true when the line is to be looked at in full.
bool MayBeTodays(std::string_view line) {
    const std::string_view today = TodayKey.View();
    if (line.size() < KeyColumn - 1 + KeyLength || today.size() != KeyLength) return true;
    return line.substr(KeyColumn - 1, KeyLength) == today;
}

// R lines: a weekday digit 1-7 (1 = Sunday) limits the entry to that weekday.
void AddReminderEntry(std::string_view line) {
    const uint16_t weekday = ReminderWeekday(line);
    if (weekday != 0 && weekday != CurrentDate.DayOfWeek + 1) return;
    AddEntry(ReminderList, EntryText(line).View());
}

// The entries of a line that may be today's.
void AddEntriesOfLine(std::string_view line) {
    const core::RunOptions& options = core::Options;
    // Each of the three tests needs its own type letter and today's key, so
    // the type and the key are looked at once, for all three.
    const char type = LineType(line);
    if (type == NoType || !IsTodaysKey(LineKey(line))) return;
    // S and B lines give their text (a continuation indented), R lines theirs
    // on their weekday. A full list takes nothing, so its text is not made.
    if (options.IncludeEvents && type == EventType && !EventList.Full()) AddEntry(EventList, EntryText(line).View());
    if (options.IncludeReminders && type == ReminderType && !ReminderList.Full()) AddReminderEntry(line);
    if (options.IncludeFileBirthdays && type == BirthdayType && !BirthdayList.Full()) {
        AddEntry(BirthdayList, EntryText(line).View());
    }
}

}  // namespace

void AddLineEntries(std::string_view line) {
    if (MayBeTodays(line)) AddEntriesOfLine(line);
}

void CollectFileEntries() {
    std::string progress(ReadingText);
    progress += MonthFileName();
    progress += ProgressEnd;
    runtime::ConsoleWriteLine(progress);

    // The reader passes over most lines that are not today's itself, so
    // that only a few reach AddLineEntries, which tests every line it gets.
    const std::string_view today = TodayKey.View();
    const runtime::LineSieve sieve{KeyColumn - 1, today.size() == KeyLength ? today : std::string_view()};
    switch (runtime::ReadLines(EventsFile, &AddLineEntries, sieve)) {
        case runtime::LineStep::EndTestFailed:
            runtime::IoCheck(runtime::ErrorPlace::EventsFileEnd, MonthFileName());
            break;
        case runtime::LineStep::LineReadFailed:
            runtime::IoCheck(runtime::ErrorPlace::EventsFileRead, MonthFileName());
            break;
        default: break;  // the text ended
    }
    runtime::CloseText(EventsFile);
    runtime::DiscardIoResult();
}

}  // namespace sources
