#include "tqcheck/plain_line.h"

#include <bit>
#include <cstring>

#include "sources/day_lists.h"
#include "sources/event_line.h"

namespace tqcheck {
namespace {

// The longest plain line: its entry (characters 6 on, or five blanks and
// characters 11 on) holds at most EntryCapacity characters, so none is cut.
constexpr size_t PlainLength = sources::TextColumn - 1 + sources::EntryCapacity;
static_assert(PlainLength <= runtime::LineCapacity, "a plain line is read whole");

static_assert(std::endian::native == std::endian::little, "a word's first byte is its low byte");

// Four bytes at `at`, the first the lowest.
uint32_t FourBytes(const char* at) {
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

constexpr uint32_t EachByte(char c) { return 0x01010101u * static_cast<unsigned char>(c); }

// Whether each of four bytes is a digit: its high half is 3 and adding 6
// keeps it so (bytes of 0x3A to 0x3F go to 0x40 and above).
bool FourDigits(uint32_t bytes) {
    constexpr uint32_t HighHalves = EachByte('\xF0');
    return (bytes & HighHalves) == EachByte('0') && ((bytes + EachByte('\x06')) & HighHalves) == EachByte('0');
}

uint16_t TwoDigitValue(uint32_t digits, unsigned shift) {
    return static_cast<uint16_t>(((digits >> shift) & 0x0F) * 10 + ((digits >> (shift + 8)) & 0x0F));
}

}  // namespace

bool TakePlainLine(std::string_view line, const runtime::LineFacts& raw, uint16_t fileMonth, TakenLine& taken) {
    // Ended by CR LF, no LF merged into it, nothing cut, no byte that a
    // finding is about.
    if (!raw.endsWithCr || !raw.lineFeedAfterCr || raw.bareLineFeeds != 0 || raw.nulBytes || raw.highBytes ||
        raw.length > PlainLength || line.size() < sources::TextColumn - 1) {
        return false;
    }
    // The tests are made all at once, joined bit by bit: the type and the
    // flag of one line foretell nothing of the next, so a branch on each
    // would be guessed wrong too often.
    const char type = line[0];
    const bool reminder = type == sources::ReminderType;
    const bool typed = reminder | (type == sources::EventType) | (type == sources::BirthdayType);
    const uint32_t key = FourBytes(line.data() + sources::KeyColumn - 1);
    const uint16_t month = TwoDigitValue(key, 0);
    const uint16_t day = TwoDigitValue(key, 16);
    const uint16_t monthDays = sources::DaysInMonth(month);
    const bool dated = FourDigits(key) & (day >= 1) & (day <= monthDays) & ((fileMonth == 0) | (month == fileMonth));
    const char flag = sources::LineFlag(line);
    // A reminder's flag names a weekday or none; 0, 8 and 9 are findings.
    const bool noWeekday = reminder & ((flag == '0') | (flag == '8') | (flag == '9'));
    // A reminder's columns 6-9, and a continuation's, are blank.
    static_assert(sources::FlagColumn - sources::TextColumn == sizeof(uint32_t), "the unused columns are four bytes");
    const bool blank = line.size() >= sources::FlagColumn - 1
                           ? FourBytes(line.data() + sources::TextColumn - 1) == EachByte(' ')
                           : line.find_first_not_of(' ', sources::TextColumn - 1) == std::string_view::npos;
    const bool unusedFilled = (reminder | (flag == sources::ContinuationFlag)) & !blank;
    if (!typed | !dated | noWeekday | unusedFilled) return false;
    taken.type = type;
    taken.month = month;
    taken.day = day;
    taken.weekday = (reminder & (flag >= '1') & (flag <= '7')) ? static_cast<uint16_t>(flag - '0') : 0;
    return true;
}

}  // namespace tqcheck
