/*
 * Turns calendar text, one line at a time, into dated entries, and counts and names the reason for
 * what it passes over. ReadCalendarLine does the work: it strips comments, then takes the line as
 * a continuation, a "#" line or a dated line, parsing the field before the first tab. What one
 * line means to the next is kept in CalendarReader, so the lines of a file must come in order
 * through the same reader. A caller that streams takes entries out between lines with
 * TakeFinishedEntries, while ReadCalendar runs the loop over a whole text and returns everything
 * at once.
 */
#include "tqimport/calendar_file.h"

#include <array>

#include "sources/event_line.h"
#include "tqimport/entry_lines.h"

namespace tqimport {
namespace {

constexpr std::array<std::string_view, 12> MonthNames = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december",
};
// Three letters are enough to tell all twelve names apart; two would leave "ju" and "ma" open, so
// the first match in MonthName is the sole one.
constexpr size_t ShortestMonthName = 3;
constexpr std::string_view Blanks = " \t";
constexpr std::string_view CommentStart = "/*";
constexpr std::string_view CommentEnd = "*/";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

// One or two digits, the whole of `text`.
bool Number(std::string_view text, uint16_t& value) {
    // Two digits keep the value within 0 to 99, so it cannot overflow; whether the month or day
    // exists is left to the callers. On false, `value` may hold a partial result.
    if (text.empty() || text.size() > 2) return false;
    value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return false;
        value = static_cast<uint16_t>(value * 10 + (c - '0'));
    }
    return true;
}

// A month's English name or its beginning, at least three letters, in any
// case, with an optional full stop: "Jul", "July", "Sept.".
bool MonthName(std::string_view word, uint16_t& month) {
    if (word.ends_with('.')) word.remove_suffix(1);
    if (word.size() < ShortestMonthName) return false;
    for (char c : word) {
        if (!IsLetter(c)) return false;
    }
    for (size_t m = 0; m < MonthNames.size(); ++m) {
        const std::string_view name = MonthNames[m];
        // Skipping names shorter than the word also keeps name[i] below within bounds.
        if (word.size() > name.size()) continue;
        bool prefix = true;
        for (size_t i = 0; i < word.size(); ++i) prefix = prefix && LowerAscii(word[i]) == name[i];
        if (prefix) {
            month = static_cast<uint16_t>(m + 1);
            return true;
        }
    }
    return false;
}

// A month as its number or its name.
bool Month(std::string_view word, uint16_t& month) { return Number(word, month) || MonthName(word, month); }

// Judges the form alone, so "13/01" and "Feb 30" succeed here; that lets the callers tell an
// impossible date from another form. Both outputs are set when it returns true and may be half
// written when it returns false.
bool DateOfFields(std::string_view field, uint16_t& month, uint16_t& day) {
    const size_t slash = field.find('/');
    if (slash != std::string_view::npos) {
        return Month(field.substr(0, slash), month) && Number(field.substr(slash + 1), day);
    }
    const size_t blank = field.find_first_of(Blanks);
    if (blank == std::string_view::npos) {
        // A month alone stands for its first day.
        day = 1;
        return Month(field, month);
    }
    const std::string_view first = field.substr(0, blank);
    const std::string_view second = Trimmed(field.substr(blank));
    if (second.find_first_of(Blanks) != std::string_view::npos) return false;
    // One of the two words must be a month's name: "4 7" is refused, as its order would be
    // unclear.
    return (MonthName(first, month) && Number(second, day)) || (Number(first, day) && MonthName(second, month));
}

// A line that a comment begins, or inside one: passed over whole.
std::string_view CommentLine(CalendarReader& reader, std::string_view line) {
    const std::string_view trimmed = Trimmed(line);
    ++reader.calendar.counts.comments;
    reader.inComment = trimmed.find(CommentEnd, reader.inComment ? 0 : CommentStart.size()) == std::string_view::npos;
    reader.continuing = false;
    reader.passedOver = nullptr;
    return SkippedComment;
}

// The line without the comments that follow its text; `inComment` is set
// when the last one goes on past the line's end.
std::string WithoutComments(std::string_view line, bool& inComment) {
    std::string kept;
    for (size_t start = line.find(CommentStart); start != std::string_view::npos; start = line.find(CommentStart)) {
        kept.append(line.substr(0, start));
        const size_t end = line.find(CommentEnd, start + CommentStart.size());
        if (end == std::string_view::npos) {
            inComment = true;
            return kept;
        }
        line.remove_prefix(end + CommentEnd.size());
    }
    kept.append(line);
    return kept;
}

}  // namespace

bool ParseCalendarDate(std::string_view field, uint16_t& month, uint16_t& day) {
    return DateOfFields(field, month, day) && day >= 1 && day <= sources::DaysInMonth(month);
}

bool ImpossibleCalendarDate(std::string_view field) {
    uint16_t month;
    uint16_t day;
    // The form is tested first because month and day are unset until DateOfFields succeeds.
    return DateOfFields(field, month, day) && !(day >= 1 && day <= sources::DaysInMonth(month));
}

std::string_view ReadCalendarLine(CalendarReader& reader, std::string_view line) {
    Calendar& calendar = reader.calendar;
    CalendarCounts& counts = calendar.counts;
    // Blanks holds no carriage return, so one left by a CRLF line end would stay in the text.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (reader.inComment || Trimmed(line).starts_with(CommentStart)) return CommentLine(reader, line);
    // A comment after text is no part of it.
    std::string uncommented;
    if (line.find(CommentStart) != std::string_view::npos) {
        uncommented = WithoutComments(line, reader.inComment);
        // `line` now views `uncommented`, which must therefore live to the end of the function.
        line = uncommented;
    }

    const std::string_view trimmed = Trimmed(line);
    if (line.starts_with('\t')) {
        // A blank line with a leading tab leaves the state alone, so continuations may follow it;
        // one without a tab ends them below.
        if (trimmed.empty()) return {};
        if (reader.continuing) {
            if (!ShowsInCp437(trimmed)) {
                ++counts.unshowable;
                return SkippedUnshowable;
            }
            // Relies on `continuing` implying a last entry: TakeFinishedEntries leaves that one in
            // place unless `atEnd` is set, after which EndContinuations must come before any
            // further line.
            std::vector<std::string>& continuations = calendar.entries.back().continuations;
            if (continuations.size() < KeptContinuations) continuations.emplace_back(trimmed);
            ++counts.continuations;
            return {};
        }
        if (reader.passedOver != nullptr) {
            // Counts under the same heading as the line it continues, through the member pointer
            // that line left.
            ++(counts.*reader.passedOver);
            return SkippedContinuation;
        }
        ++counts.otherLines;
        return SkippedLoneContinuation;
    }
    EndContinuations(reader);
    if (trimmed.empty()) return {};
    if (line.starts_with('#')) {
        ++counts.preprocessorLines;
        reader.passedOver = &CalendarCounts::preprocessorLines;
        return SkippedPreprocessorLine;
    }
    const size_t tab = line.find('\t');
    CalendarEntry entry;
    std::string_view why;
    if (tab == std::string_view::npos) {
        reader.passedOver = &CalendarCounts::otherLines;
        why = SkippedUndated;
    } else if (ImpossibleCalendarDate(Trimmed(line.substr(0, tab)))) {
        reader.passedOver = &CalendarCounts::impossibleDates;
        why = SkippedImpossibleDate;
    } else if (!ParseCalendarDate(Trimmed(line.substr(0, tab)), entry.month, entry.day)) {
        reader.passedOver = &CalendarCounts::otherDateForms;
        why = SkippedOtherDateForm;
    } else if ((entry.text = std::string(Trimmed(line.substr(tab + 1)))).empty()) {
        reader.passedOver = &CalendarCounts::otherLines;
        why = SkippedNoText;
    } else if (!ShowsInCp437(entry.text)) {
        reader.passedOver = &CalendarCounts::unshowable;
        why = SkippedUnshowable;
    } else {
        calendar.entries.push_back(std::move(entry));
        reader.continuing = true;
        ++counts.entries;
        return {};
    }
    // Every branch that gets here has set `passedOver`, which stays set for the continuations that
    // follow.
    ++(counts.*reader.passedOver);
    return why;
}

void EndContinuations(CalendarReader& reader) {
    reader.continuing = false;
    reader.passedOver = nullptr;
}

std::vector<CalendarEntry> TakeFinishedEntries(CalendarReader& reader, bool atEnd) {
    std::vector<CalendarEntry>& entries = reader.calendar.entries;
    std::vector<CalendarEntry> finished;
    // The last entry may still gain continuations, so it stays: of three entries, two are handed
    // out and one is kept.
    const size_t keep = atEnd || entries.empty() ? 0 : 1;
    for (size_t i = 0; i + keep < entries.size(); ++i) finished.push_back(std::move(entries[i]));
    entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(keep));
    return finished;
}

Calendar ReadCalendar(std::string_view text) {
    CalendarReader reader;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        ReadCalendarLine(reader, text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    // A member is not moved implicitly on return, so without std::move the entries would be
    // copied.
    return std::move(reader.calendar);
}

}  // namespace tqimport
