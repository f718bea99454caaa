#include "sources/event_line.h"

#include <array>

namespace sources {

namespace {

// Which characters are type letters. Looked up rather than compared one by
// one, without a branch: in a file of all three types, the next line's type
// cannot be foretold.
constexpr std::array<bool, 256> TypeLetters = [] {
    std::array<bool, 256> letters{};
    for (const char type : {EventType, ReminderType, BirthdayType}) letters[static_cast<unsigned char>(type)] = true;
    return letters;
}();

}  // namespace

char LineType(std::string_view line) {
    if (line.empty()) return NoType;
    const char type = line[0];
    return TypeLetters[static_cast<unsigned char>(type)] ? type : NoType;
}

std::string_view LineKey(std::string_view line) { return core::Piece(line, KeyColumn, KeyLength); }

char LineFlag(std::string_view line) { return line.size() >= FlagColumn ? line[FlagColumn - 1] : NoFlag; }

uint16_t ReminderWeekday(std::string_view line) {
    const char flag = LineFlag(line);
    // One compare for the range '1' to '7'.
    const unsigned afterOne = static_cast<unsigned char>(flag) - static_cast<unsigned>('1');
    return afterOne < 7 ? static_cast<uint16_t>(afterOne + 1) : 0;
}

core::Text EntryText(std::string_view line) {
    core::Text entry;
    switch (LineType(line)) {
        case EventType:
        case BirthdayType:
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
