/*
 * Takes an events-file line apart by fixed columns, counted from 1. The type letter decides how
 * the rest is read: it selects where the entry text starts and whether the flag column marks a
 * continuation. Nothing is stored here; the views point into the caller's line.
 */
#include "sources/event_line.h"

#include <array>

namespace sources {
namespace {

// February has 29 because a key carries no year, so 0229 is accepted in every year.
constexpr std::array<uint16_t, 12> MonthDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

char LineType(std::string_view line) {
    if (line.empty()) return NoType;
    const char type = line[0];
    return type == EventType || type == ReminderType || type == BirthdayType ? type : NoType;
}

std::string_view LineKey(std::string_view line) { return core::Piece(line, KeyColumn, KeyLength); }

uint16_t DaysInMonth(uint16_t month) { return month >= 1 && month <= 12 ? MonthDays[month - 1] : 0; }

bool KeyDate(std::string_view key, uint16_t& month, uint16_t& day) {
    if (key.size() != KeyLength) return false;
    for (const char c : key) {
        if (!IsDigit(c)) return false;
    }
    month = static_cast<uint16_t>((key[0] - '0') * 10 + (key[1] - '0'));
    day = static_cast<uint16_t>((key[2] - '0') * 10 + (key[3] - '0'));
    // Month 13 has 0 days, so 1301 fails here without a month check of its own; month and day have
    // been written by then even so.
    return day >= 1 && day <= DaysInMonth(month);
}

char LineFlag(std::string_view line) { return line.size() >= FlagColumn ? line[FlagColumn - 1] : NoFlag; }

uint16_t ReminderWeekday(std::string_view line) {
    const char flag = LineFlag(line);
    return flag >= '1' && flag <= '7' ? static_cast<uint16_t>(flag - '0') : 0;
}

core::Text EntryText(std::string_view line) {
    core::Text entry;
    switch (LineType(line)) {
        case EventType:
        case BirthdayType:
            // "S0704", four blanks, then "CMore" gives five blanks and "More".
            if (LineFlag(line) == ContinuationFlag) {
                entry.Assign(ContinuationIndent);
                entry.Append(core::Piece(line, FlagTextColumn));
            } else {
                entry.Assign(core::Piece(line, TextColumn));
            }
            break;
        case ReminderType: entry.Assign(core::Piece(line, FlagTextColumn)); break;
        default: break;
    }
    return entry;
}

}  // namespace sources
