#include "tqimport/entry_lines.h"

#include "platform/cp437.h"
#include "sources/day_lists.h"
#include "sources/event_line.h"
#include "sources/today_key.h"
#include "tqimport/plain_punctuation.h"

namespace tqimport {
namespace {

constexpr char Unmappable = '?';
constexpr char FirstPrintable = 32;
constexpr char Delete = 127;
/// Columns 6-9, which a line with a flag in column 10 leaves blank.
constexpr std::string_view UnusedColumns = "    ";
constexpr char NoCondition = ' ';

std::string_view TrimmedBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The entry text that a line of the type shows: 78 characters from column 6
// (S, B) or 11 (R), an S or B continuation five fewer for its indent.
size_t TextWidth(char type, bool continuation) {
    return continuation && type != sources::ReminderType ? sources::EntryCapacity - sources::ContinuationIndent.size()
                                                         : sources::EntryCapacity;
}

std::string KeyOf(const CalendarEntry& entry) {
    return sources::TwoDigits(entry.month) + sources::TwoDigits(entry.day);
}

}  // namespace

std::string BoardText(std::string_view text, bool& utf8) {
    std::string plain;
    for (char c : text) plain.push_back((c >= 0 && c < FirstPrintable) || c == Delete ? ' ' : c);
    utf8 = platform::IsValidUtf8(plain);
    if (utf8) return platform::Utf8ToCp437(PlainPunctuation(plain));
    for (char& c : plain) {
        if (static_cast<unsigned char>(c) >= 0x80) c = Unmappable;
    }
    return plain;
}

bool ShowsInCp437(std::string_view text) {
    bool utf8 = true;
    const std::string shown = BoardText(text, utf8);
    const char replacedOrBlank[] = {Unmappable, ' ', '\0'};
    // A "?" of the text's own is shown as it stands.
    return shown.find_first_not_of(replacedOrBlank) != std::string::npos ||
           text.find(Unmappable) != std::string_view::npos;
}

std::vector<std::string> Wrapped(std::string_view text, size_t firstWidth, size_t width) {
    std::vector<std::string> pieces;
    text = TrimmedBlanks(text);
    while (!text.empty()) {
        const size_t room = pieces.empty() ? firstWidth : width;
        if (text.size() <= room) {
            pieces.emplace_back(text);
            break;
        }
        // At the last blank that leaves the piece within its room, else
        // inside the word.
        size_t cut = text.rfind(' ', room);
        if (cut == std::string_view::npos || cut == 0) cut = room;
        pieces.emplace_back(TrimmedBlanks(text.substr(0, cut)));
        text = TrimmedBlanks(text.substr(cut));
    }
    return pieces;
}

std::vector<std::string> EntryLines(const CalendarEntry& entry, char type, EntryTally& tally) {
    const std::string head = std::string(1, type) + KeyOf(entry);
    const std::string continuationHead = head + std::string(UnusedColumns) + sources::ContinuationFlag;
    const size_t continuationWidth = TextWidth(type, true);
    std::vector<std::string> lines;

    bool utf8 = true;
    std::string text = BoardText(entry.text, utf8);
    if (!utf8) ++tally.notUtf8;
    // An S or B line with "C" in column 10 would be read as a continuation:
    // a blank in front of that C keeps the line whole.
    const size_t flagIndex = sources::FlagColumn - sources::TextColumn;
    text = std::string(TrimmedBlanks(text));
    if (type != sources::ReminderType && text.size() > flagIndex && text[flagIndex] == sources::ContinuationFlag) {
        text.insert(flagIndex, 1, ' ');
    }
    // A long text goes on in continuations.
    for (const std::string& piece : Wrapped(text, TextWidth(type, false), continuationWidth)) {
        if (!lines.empty()) {
            lines.push_back(continuationHead + piece);
        } else if (type == sources::ReminderType) {
            lines.push_back(head + std::string(UnusedColumns) + NoCondition + piece);
        } else {
            lines.push_back(head + piece);
        }
    }
    if (lines.empty()) return lines;  // nothing printable: no entry at all

    for (const std::string& continuation : entry.continuations) {
        const std::string converted = BoardText(continuation, utf8);
        if (!utf8) ++tally.notUtf8;
        for (const std::string& piece : Wrapped(converted, continuationWidth, continuationWidth)) {
            lines.push_back(continuationHead + piece);
        }
    }
    // A day shows at most 50 lines of a list: more of one entry would only
    // keep the whole entry out. The continuations the reading kept are as
    // many, so an entry that lost some has more lines than that here.
    if (lines.size() > sources::DayListEntries) {
        lines.resize(sources::DayListEntries);
        ++tally.cutEntries;
    }
    return lines;
}

}  // namespace tqimport
