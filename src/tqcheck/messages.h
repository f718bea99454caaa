// The findings of TQCHECK and their texts, each text in one place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tqcheck {

/// One finding: the line it is about (from 1) and what is wrong.
struct Finding {
    size_t line = 0;
    std::string text;
};

namespace message {

std::string LfOnlyFile();
std::string LfMergesLines(size_t lines);
std::string LfAtEnd();
std::string CrWithoutLf();
std::string NulInEntry();
std::string CtrlZBeforeEnd(size_t linesAfter);
std::string LineCut(size_t length);
std::string ByteOrderMark();
std::string LowerCaseType(char type);
std::string KeyNotDigits(std::string_view key);
std::string NoSuchDate(std::string_view key);
std::string OtherMonth(std::string_view key, std::string_view monthFile);
std::string EntryCut(size_t length);
std::string ContinuationAfterText();
std::string NoWeekday(char flag);
std::string ReminderColumnsUnused();
std::string LooksLikeUtf8();
/// `lost` lines do not show, `lines` names them ("55-57, 60").
std::string DayFull(char type, std::string_view key, size_t entries, size_t lost, std::string_view lines);
/// A month file that is not there; `days` names its days ("1-29").
std::string MonthFileMissing(std::string_view days);
/// A month file that is there but no plain file (`what`: "a device", "a
/// directory"), which TQTODAY reads as missing; `days` names its days.
std::string MonthFileNotPlain(std::string_view what, std::string_view days);
/// A file named to be checked that is no plain file.
std::string NamedFileNotPlain(std::string_view what);
/// A user file that is no plain file, which TQTODAY passes over.
std::string UserFileNotPlain(std::string_view what);
/// The user file ends `records` whole records in, in the middle of the next.
std::string UserFileEndsInRecord(size_t records);
std::string BirthDateNeverMatches(std::string_view birthDate);

}  // namespace message

/// CP437 text from a file, for a message on a UTF-8 terminal; control
/// characters shown as "?".
std::string Shown(std::string_view cp437);

}  // namespace tqcheck
