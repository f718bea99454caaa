#include "tqcheck/line_checks.h"

#include <algorithm>

#include "platform/cp437.h"
#include "runtime/text_file.h"
#include "sources/day_lists.h"
#include "sources/event_line.h"
#include "sources/today_key.h"

namespace tqcheck {
namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr unsigned char FirstHighByte = 0x80;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Whether the text has a byte of 0x80 or above, as all UTF-8 but plain ASCII has.
bool HasHighBytes(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= FirstHighByte; });
}

void Add(std::vector<Finding>& findings, size_t number, std::string text) {
    findings.push_back(Finding{number, std::move(text)});
}

// The line end and the length, which the line reader does not show.
void CheckRawLine(std::string_view line, const runtime::LineFacts& raw, size_t number, std::vector<Finding>& findings) {
    if (raw.bareLineFeeds > 0) {
        // A line that runs to the end of the text from line 1 is the whole file.
        const bool trailingLf = !raw.endsWithCr && !line.empty() && line.size() == raw.length && line.back() == '\n';
        const size_t merged = raw.bareLineFeeds + 1 - (trailingLf ? 1 : 0);
        if (number == 1 && !raw.endsWithCr) {
            Add(findings, number, message::LfOnlyFile());
        } else if (merged > 1) {
            Add(findings, number, message::LfMergesLines(merged));
        } else {
            Add(findings, number, message::LfAtEnd());
        }
    }
    // A CR ends a line with or without an LF behind it; without one, the
    // file holds line ends of two kinds.
    if (raw.endsWithCr && !raw.lineFeedAfterCr) Add(findings, number, message::CrWithoutLf());
    if (raw.length > runtime::LineCapacity) Add(findings, number, message::LineCut(raw.length));
}

// Flags and entry of a line that is taken on its day.
void CheckTakenLine(std::string_view line, const runtime::LineFacts& raw, char type, size_t number,
                    std::vector<Finding>& findings) {
    const char flag = sources::LineFlag(line);
    const bool unusedBlank =
        AllBlank(core::Piece(line, sources::TextColumn, sources::FlagColumn - sources::TextColumn));
    if (type == sources::ReminderType) {
        if (flag == '0' || flag == '8' || flag == '9') Add(findings, number, message::NoWeekday(flag));
        if (!unusedBlank) Add(findings, number, message::ReminderColumnsUnused());
    } else if (flag == sources::ContinuationFlag && !unusedBlank) {
        Add(findings, number, message::ContinuationAfterText());
    }
    // An entry holds at most the line's characters after its key, so only a
    // longer line can give one that is cut.
    if (line.size() > sources::TextColumn - 1 + sources::EntryCapacity) {
        const size_t entryLength = sources::EntryText(line).Length();
        if (entryLength > sources::EntryCapacity) Add(findings, number, message::EntryCut(entryLength));
    }
    // Only a NUL of the line can be one of the entry's, and only one of the
    // characters the entry keeps shows. The raw facts tell whether the line
    // holds one at all, so a line without is not searched.
    if (raw.nulBytes && line.find('\0') != std::string_view::npos &&
        sources::EntryText(line).View().substr(0, sources::EntryCapacity).find('\0') != std::string_view::npos) {
        Add(findings, number, message::NulInEntry());
    }
    // Plain ASCII is valid UTF-8 too, so only a line with a high byte is
    // looked at; the raw facts tell of the whole line, where such a byte may
    // lie past the 255 characters read.
    if (raw.highBytes && HasHighBytes(line) && platform::IsValidUtf8(line))
        Add(findings, number, message::LooksLikeUtf8());
}

}  // namespace

TakenLine CheckLine(std::string_view line, const runtime::LineFacts& raw, size_t number, uint16_t fileMonth,
                    std::vector<Finding>& findings) {
    CheckRawLine(line, raw, number, findings);
    if (number == 1 && line.starts_with(ByteOrderMark)) {
        Add(findings, number, message::ByteOrderMark());
        return {};
    }
    if (line.size() >= 2 && (line[0] == 's' || line[0] == 'r' || line[0] == 'b') && IsDigit(line[1])) {
        Add(findings, number, message::LowerCaseType(line[0]));
        return {};
    }
    const char type = sources::LineType(line);
    if (type == sources::NoType) return {};

    const std::string_view key = sources::LineKey(line);
    TakenLine taken;
    // Mostly the key names a day; only a key that does not is looked at
    // again, for what is wrong with it.
    if (!sources::KeyDate(key, taken.month, taken.day)) {
        const bool digits = key.size() == sources::KeyLength && std::all_of(key.begin(), key.end(), IsDigit);
        Add(findings, number, digits ? message::NoSuchDate(key) : message::KeyNotDigits(key));
        return {};
    }
    if (fileMonth != 0 && taken.month != fileMonth) {
        Add(findings, number, message::OtherMonth(key, sources::MonthFileNameOf(taken.month)));
        return {};
    }
    taken.type = type;
    taken.weekday = type == sources::ReminderType ? sources::ReminderWeekday(line) : 0;
    CheckTakenLine(line, raw, type, number, findings);
    return taken;
}

}  // namespace tqcheck
