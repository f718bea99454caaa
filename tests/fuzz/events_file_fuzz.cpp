// Any events file, any date: the day lists must be what a plain reading of
// the line rules gives, and the run must never end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "runtime/text_file.h"
#include "sharedfile/shared_driver.h"

namespace {

// The lines as the rules define them: CR ends a line, an LF right after it
// goes with it, a Ctrl-Z ends the text, a line keeps at most 255 characters.
std::vector<std::string> ReferenceLines(std::string_view bytes) {
    // Ctrl-Z stops both loops, but text in front of it still counts as a line: "ab" and Ctrl-Z
    // give one line "ab". A CR as the last byte adds no empty line after it, and an LF without a
    // CR before it stays in the line as a character.
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < bytes.size() && bytes[pos] != 26) {
        std::string line;
        while (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != 26) {
            // Characters past 255 are dropped while pos still moves on, so an overlong line is cut
            // and does not become two lines.
            if (line.size() < 255) line.push_back(bytes[pos]);
            ++pos;
        }
        if (pos < bytes.size() && bytes[pos] == '\r') {
            ++pos;
            if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
        }
        lines.push_back(line);
    }
    return lines;
}

struct ReferenceLists {
    std::vector<std::string> events, birthdays, reminders;
};

void Add(std::vector<std::string>& list, std::string text) {
    // Entries after the fiftieth are dropped, and a text is cut to 78 characters.
    if (list.size() < 50) list.push_back(text.substr(0, 78));
}

// Columns count from 1, so From("S0704text", 6) gives "text"; a line that ends before the column
// gives an empty string.
std::string From(const std::string& line, size_t column) {
    return line.size() >= column ? line.substr(column - 1) : std::string();
}

ReferenceLists Reference(std::string_view bytes, std::string_view key, unsigned dayOfWeek,
                         const core::RunOptions& options) {
    ReferenceLists lists;
    for (const std::string& line : ReferenceLines(bytes)) {
        // The empty test must come first, because substr(1, 4) throws on an empty line.
        if (line.empty() || line.substr(1, 4) != key) continue;
        // A line shorter than ten characters gets '\0', which matches neither 'C' nor a weekday
        // digit.
        const char flag = line.size() >= 10 ? line[9] : '\0';
        // With 'C' in column 10 the text starts behind it and gets five blanks in front; otherwise
        // column 10 is part of the text.
        const std::string text = flag == 'C' ? "     " + From(line, 11) : From(line, 6);
        if (line[0] == 'S' && options.IncludeEvents) Add(lists.events, text);
        if (line[0] == 'B' && options.IncludeFileBirthdays) Add(lists.birthdays, text);
        if (line[0] == 'R' && options.IncludeReminders) {
            const bool weekday = flag >= '1' && flag <= '7';
            // Digit '1' stands for dayOfWeek 0 and '7' for 6. Any other flag lets the reminder
            // through on every day, and its text starts at column 11 in both cases.
            if (!weekday || static_cast<unsigned>(flag - '0') == dayOfWeek + 1) Add(lists.reminders, From(line, 11));
        }
    }
    return lists;
}

void ExpectList(const sources::DayList& list, const std::vector<std::string>& expected, const char* what) {
    fuzz::Expect(list.Count() == expected.size(), what);
    // At counts from 1 and the vector from 0; the count check above keeps expected[n - 1] in
    // range.
    for (size_t n = 1; n <= list.Count(); ++n) fuzz::Expect(list.At(n).View() == expected[n - 1], what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    runstate::ResetRunState();
    fuzz::SetDateFrom(data[0], data[1], data[2]);
    // A clear bit switches a list on, so a zero byte includes all three.
    core::Options.IncludeEvents = (data[3] & 1) == 0;
    core::Options.IncludeReminders = (data[3] & 2) == 0;
    core::Options.IncludeFileBirthdays = (data[3] & 4) == 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 4), size - 4);

    const std::string name(sources::MonthFileName());
    fakedos::PutFile(name, std::string(bytes));
    sharedfile::AssignShared(sources::EventsFile, name);
    runtime::ResetText(sources::EventsFile);
    fuzz::Expect(runtime::IoResult() == 0, "the events file opens");
    const int exitCode = fakedos::ExitCodeOf([] { sources::CollectFileEntries(); });
    fuzz::Expect(exitCode == -1, "reading an events file never ends the run");

    const ReferenceLists expected =
        Reference(bytes, sources::TodayKey.View(), sources::CurrentDate.DayOfWeek, core::Options);
    ExpectList(sources::EventList, expected.events, "events as the line rules give them");
    ExpectList(sources::BirthdayList, expected.birthdays, "birthdays as the line rules give them");
    ExpectList(sources::ReminderList, expected.reminders, "reminders as the line rules give them");
    fuzz::Expect(sources::EventsFile.StreamMode == runtime::StreamClosed, "the events file is closed");
    return 0;
}
