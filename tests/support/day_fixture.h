// A day of the run for the tests of the day sources and the display writer:
// a fresh run state with today's key from the fake date, and helpers that
// open the sources the way the run does and read back the lists, the screen
// and the files.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/run_options.h"
#include "platform/screen.h"
#include "runtime/io_result.h"
#include "runtime/open_mode.h"
#include "runtime/program_end.h"
#include "runtime/record_file.h"
#include "runtime/text_file.h"
#include "sharedfile/access_mode.h"
#include "sharedfile/shared_driver.h"
#include "sources/day_lists.h"
#include "sources/events_file.h"
#include "sources/today_key.h"
#include "sources/user_file.h"
#include "support/fake_dos.h"
#include "support/fake_terminal.h"
#include "support/run_state.h"

namespace dayfixture {

inline constexpr std::string_view ProgramName = "tqtoday";
inline constexpr std::string_view BoardName = "Example BBS";
inline constexpr std::string_view OutputName = "WELCOME2";

/// Everything a run would have set up by the time the day sources run: the
/// run state fresh (run_state.h), with the program's name, an output and a
/// board name, and
/// today's key from the fake date. The default date is 4 July with weekday 0
/// (Sunday): the weekday is set on its own, whatever 4 July 2024 itself was
/// (a Thursday).
inline void ResetDay(uint8_t month = 7, uint8_t day = 4, uint8_t dayOfWeek = 0) {
    runstate::ResetRunState();
    runtime::ProgramName = ProgramName;
    fakedos::SetDate(month, day, dayOfWeek);
    core::Options.OutputName.Assign(OutputName);
    core::Options.BoardName.Assign(BoardName);
    sources::TodayKey.Assign(sources::MakeTodayKey());
}

/// The lines, each ended by CR LF.
inline std::string CrLfLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

/// Binds and opens the month's events file as the run does; the open's result.
inline uint16_t OpenEventsFile() {
    sharedfile::AssignShared(sources::EventsFile, sources::MonthFileName());
    runtime::ResetText(sources::EventsFile);
    return runtime::IoResult();
}

/// Puts TODAY.JUL (or the month's file) on the disk and opens it.
inline uint16_t PutAndOpenEventsFile(const std::string& bytes) {
    fakedos::PutFile(std::string(sources::MonthFileName()), bytes);
    return OpenEventsFile();
}

/// Opens the user file as the run does (read-only, others may read and
/// write) and sets UserFileOpen.
inline void OpenUserFile() {
    runtime::AssignRecordFile(sources::UserFile, sources::UserFileName, sources::UserRecordSize);
    sharedfile::SetAccessMode(sharedfile::ReadDenyNone);
    runtime::ResetRecordFile(sources::UserFile);
    sources::UserFileOpen = runtime::IoResult() == 0;
    sharedfile::SetAccessMode(sharedfile::DefaultAccess);
}

/// One 315-byte user record: the name at offset 0 and the birth date at
/// offset 105, each behind its length byte; every other byte is `filler`.
inline std::string UserRecordBytes(std::string_view name, std::string_view birthDate, char filler = 'x') {
    std::string record(sources::UserRecordSize, filler);
    record[sources::UserNameOffset] = static_cast<char>(name.size());
    record.replace(sources::UserNameOffset + 1, name.size(), name);
    record[sources::BirthDateOffset] = static_cast<char>(birthDate.size());
    record.replace(sources::BirthDateOffset + 1, birthDate.size(), birthDate);
    return record;
}

/// The entries of a list, 1 to NextEntry - 1.
inline std::vector<std::string> Texts(const sources::DayList& list) {
    std::vector<std::string> texts;
    for (size_t n = 1; n < list.NextEntry; ++n) texts.emplace_back(list.At(n).View());
    return texts;
}

/// The screen's rows without trailing blanks, up to the last row that is
/// not blank.
inline std::vector<std::string> ScreenLines() {
    std::vector<std::string> rows;
    for (int row = 1; row <= platform::ScreenRows; ++row) {
        std::string text;
        for (int column = 1; column <= platform::ScreenColumns; ++column) {
            text.push_back(static_cast<char>(platform::CellAt(column, row).character));
        }
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

/// How many DOS calls of a kind were made.
inline size_t CallCount(fakedos::CallKind kind) { return fakedos::CallsOf(kind).size(); }

}  // namespace dayfixture
