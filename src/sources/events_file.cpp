#include "sources/events_file.h"

#include <string>

#include "core/run_options.h"
#include "runtime/console.h"
#include "runtime/io_result.h"
#include "runtime/program_end.h"
#include "sources/today_key.h"

namespace sources {

runtime::TextFileRecord EventsFile;

namespace {

constexpr std::string_view ReadingText = "Reading ";
constexpr std::string_view ProgressEnd = "!";
constexpr char EventType = 'S';
constexpr char ReminderType = 'R';
constexpr char BirthdayType = 'B';
constexpr char ContinuationFlag = 'C';
constexpr size_t KeyColumn = 2;
constexpr size_t KeyLength = 4;
constexpr size_t TextColumn = 6;
constexpr size_t FlagColumn = 10;
constexpr size_t FlagTextColumn = 11;
constexpr std::string_view ContinuationIndent = "     ";

// The flag exists only when the line has ten characters.
char FlagOf(std::string_view line) { return line.size() >= FlagColumn ? line[FlagColumn - 1] : '\0'; }

bool IsToday(std::string_view line, char type) {
    return !line.empty() && line[0] == type && core::Piece(line, KeyColumn, KeyLength) == TodayKey.View();
}

// S and B lines: a continuation is indented by five blanks.
void AddTextEntry(DayList& list, std::string_view line) {
    if (FlagOf(line) == ContinuationFlag) {
        core::Text entry;
        entry.Assign(ContinuationIndent);
        entry.Append(core::Piece(line, FlagTextColumn));
        AddEntry(list, entry.View());
    } else {
        AddEntry(list, core::Piece(line, TextColumn));
    }
}

// R lines: a weekday digit 1-7 (1 = Sunday) limits the entry to that weekday.
void AddReminderEntry(std::string_view line) {
    const char flag = FlagOf(line);
    if (flag >= '1' && flag <= '7' && static_cast<uint16_t>(flag - '0') != CurrentDate.DayOfWeek + 1) {
        return;
    }
    AddEntry(ReminderList, core::Piece(line, FlagTextColumn));
}

}  // namespace

void AddLineEntries(std::string_view line) {
    const core::RunOptions& options = core::Options;
    if (options.IncludeEvents && IsToday(line, EventType)) AddTextEntry(EventList, line);
    if (options.IncludeReminders && IsToday(line, ReminderType)) AddReminderEntry(line);
    if (options.IncludeFileBirthdays && IsToday(line, BirthdayType)) AddTextEntry(BirthdayList, line);
}

void CollectFileEntries() {
    std::string progress(ReadingText);
    progress += MonthFileName();
    progress += ProgressEnd;
    runtime::ConsoleWriteLine(progress);

    core::Text line;
    while (true) {
        const bool ended = runtime::EndOfText(EventsFile);
        runtime::IoCheck(runtime::ErrorPlace::EventsFileEnd);
        if (ended) break;
        runtime::ReadLine(EventsFile, line);
        runtime::IoCheck(runtime::ErrorPlace::EventsFileRead);
        AddLineEntries(line.View());
    }
    runtime::CloseText(EventsFile);
    runtime::IoResult();
}

}  // namespace sources
