#include "sources/event_line.h"

namespace sources {

char LineType(std::string_view line) {
    if (line.empty()) return NoType;
    const char type = line[0];
    // Each compare made, without a branch between them: in a file of all
    // three types, the next line's type cannot be foretold.
    return (type == EventType) | (type == ReminderType) | (type == BirthdayType) ? type : NoType;
}

std::string_view LineKey(std::string_view line) { return core::Piece(line, KeyColumn, KeyLength); }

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
