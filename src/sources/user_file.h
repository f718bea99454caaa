// The host board's user file: birthdays of the board's own users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/record_file.h"

namespace sources {

inline constexpr std::string_view UserFileName = "TQUSERS.DAT";
inline constexpr uint16_t UserRecordSize = 315;
inline constexpr size_t UserNameOffset = 0;
inline constexpr size_t BirthDateOffset = 105;

/// One record of the user file; only UserName and BirthDate are read.
struct UserRecord {
    uint8_t bytes[UserRecordSize];
};
static_assert(sizeof(UserRecord) == UserRecordSize);

/// A length-prefixed field of a record. A length byte that runs past the
/// record's end takes only the bytes up to the end.
std::string_view RecordField(const UserRecord& record, size_t offset);

/// The user file of the run and whether it opened.
extern runtime::RecordFile UserFile;
extern bool UserFileOpen;

/// With the user file open and /U given: writes "Reading TQUSERS.DAT!",
/// adds a birthday entry for each user born on today's month and day, and
/// closes the file. The entry leaves out the codes below 32, and 127, of the
/// user's name: callers type their names, and the display files go to every
/// caller's terminal. A file too large for DOS positions ends the run with
/// the run-time error of its end test (156, seek error).
void CollectUserBirthdays();

}  // namespace sources
