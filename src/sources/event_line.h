// The columns of one events-file line: the type letter, the month-day key and
// the date it names, the flag in column 10, and the text the line gives as an
// entry. The reader of the events file takes its entries through these; the
// companion tools that check and write events files use the same columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/capped_text.h"

namespace sources {

inline constexpr char EventType = 'S';
inline constexpr char ReminderType = 'R';
inline constexpr char BirthdayType = 'B';
/// What LineType gives for any other first character, and LineFlag for a
/// line without column 10.
inline constexpr char NoType = '\0';
inline constexpr char NoFlag = '\0';

inline constexpr char ContinuationFlag = 'C';
inline constexpr size_t KeyColumn = 2;
inline constexpr size_t KeyLength = 4;
inline constexpr size_t TextColumn = 6;
inline constexpr size_t FlagColumn = 10;
inline constexpr size_t FlagTextColumn = 11;
/// How an S or B continuation is indented in its list.
inline constexpr std::string_view ContinuationIndent = "     ";

/// The type letter, "S", "R" or "B" (in upper case only), else NoType.
char LineType(std::string_view line);

/// Columns 2-5, the month-day key (shorter when the line is).
std::string_view LineKey(std::string_view line);

/// Days of a month 1-12 (February 29), 0 for any other number.
uint16_t DaysInMonth(uint16_t month);

/// Whether a key is four digits naming a day that exists; month and day out.
bool KeyDate(std::string_view key, uint16_t& month, uint16_t& day);

/// Column 10, or NoFlag when the line has fewer than ten characters.
char LineFlag(std::string_view line);

/// The weekday an R line is limited to by a digit 1-7 in column 10
/// (1 = Sunday ... 7 = Saturday), or 0 when it applies on every day.
uint16_t ReminderWeekday(std::string_view line);

/// The text the line adds as an entry, before the entry's cut to 78
/// characters. S and B lines: characters 6 to the end, or for a continuation
/// (flag "C") five blanks and characters 11 to the end. R lines: characters
/// 11 to the end. Any other line: empty.
core::Text EntryText(std::string_view line);

}  // namespace sources
