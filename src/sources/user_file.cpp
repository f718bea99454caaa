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
        runtime::IoCheck(runtime::ErrorPlace::UserFileEnd);
        if (ended) break;
        runtime::ReadRecord(UserFile, &record);
        runtime::IoCheck(runtime::ErrorPlace::UserFileRead);

        const std::string_view birthDate = RecordField(record, BirthDateOffset);
        // Two characters and two more: a text of four holds the key whole,
        // and costs less to set up for every record than a full one.
        core::CappedText<BirthKeyLength> key;
        key.Assign(core::Piece(birthDate, 1, 2));
        key.Append(core::Piece(birthDate, 4, 2));
        if (key.View() != TodayKey.View()) continue;

        core::Text entry;
        entry.Assign(YearText);
        entry.Append(RecordField(record, UserNameOffset));
        entry.Append(UserOfText);
        entry.Append(core::Options.BoardName.View());
        entry.Append(EntryEnd);
        AddEntry(BirthdayList, entry.View());
    }
    runtime::CloseRecordFile(UserFile);
    runtime::DiscardIoResult();
}

}  // namespace sources
