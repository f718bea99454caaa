#include "sources/user_file.h"

#include "core/run_options.h"
#include "runtime/console.h"
#include "runtime/io_result.h"
#include "runtime/program_end.h"
#include "sources/day_lists.h"
#include "sources/today_key.h"

namespace sources {

runtime::RecordFile UserFile;
bool UserFileOpen = false;

namespace {

constexpr std::string_view ReadingUsersText = "Reading TQUSERS.DAT!";
constexpr std::string_view YearText = "19XX ";
constexpr std::string_view UserOfText = ", user of ";
constexpr std::string_view EntryEnd = "!";
constexpr size_t BirthKeyLength = 4;
// A birth date MM/DD/YY: where its month and its day stand, two digits each.
constexpr size_t BirthMonthAt = 0;
constexpr size_t BirthDayAt = 3;
constexpr size_t PairLength = 2;

// Callers type their own names when they sign up, and every caller's
// terminal interprets the display files: codes below the first printable one
// (ESC sequences, the board's control codes, CR and LF) and DEL would move
// the cursor, change colours, stop the more prompt or make fake lines.
constexpr unsigned char FirstShownCode = 32;
constexpr unsigned char DeleteCode = 127;

bool IsShownInEntry(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= FirstShownCode && code != DeleteCode;
}

// Appends a user's name without the codes a caller's terminal would act on.
void AppendUserName(core::Text& entry, std::string_view name) {
    for (const char c : name)
        if (IsShownInEntry(c)) entry.Append(c);
}

// Characters 1-2 and 4-5 of the birth date (MM/DD/YY) are its key, set
// against today's (MMDD) where they stand in the record: no copy of them is
// made for each user. A date shorter than five characters never matches.
// The pairs are cut from the bounds tested here, without substr's own test.
bool BornToday(std::string_view birthDate) {
    const std::string_view today = TodayKey.View();
    if (birthDate.size() < BirthDayAt + PairLength || today.size() != BirthKeyLength) return false;
    const auto pair = [](std::string_view text, size_t at) { return std::string_view(text.data() + at, PairLength); };
    return pair(birthDate, BirthMonthAt) == pair(today, 0) && pair(birthDate, BirthDayAt) == pair(today, PairLength);
}

}  // namespace

std::string_view RecordField(const UserRecord& record, size_t offset) {
    const size_t length = record.bytes[offset];
    const size_t available = UserRecordSize - offset - 1;
    return {reinterpret_cast<const char*>(record.bytes + offset + 1), length < available ? length : available};
}

void CollectUserBirthdays() {
    if (!UserFileOpen || !core::Options.IncludeUserBirthdays) return;
    runtime::ConsoleWriteLine(ReadingUsersText);

    UserRecord record;
    while (true) {
        const bool ended = runtime::EndOfRecordFile(UserFile);
        runtime::IoCheck(runtime::ErrorPlace::UserFileEnd, UserFileName);
        if (ended) break;
        runtime::ReadRecord(UserFile, &record);
        runtime::IoCheck(runtime::ErrorPlace::UserFileRead, UserFileName);

        if (!BornToday(RecordField(record, BirthDateOffset))) continue;

        core::Text entry;
        entry.Assign(YearText);
        AppendUserName(entry, RecordField(record, UserNameOffset));
        entry.Append(UserOfText);
        entry.Append(core::Options.BoardName.View());
        entry.Append(EntryEnd);
        AddEntry(BirthdayList, entry.View());
    }
    runtime::CloseRecordFile(UserFile);
    runtime::DiscardIoResult();
}

}  // namespace sources
