// Calendar files in the common Unix calendar format: a date at the start of
// a line (MM/DD, or a month name and a day), a tab, the text; the lines that
// follow and begin with a tab continue it. Lines in other date forms
// (weekday rules, Easter, "*"), preprocessor lines and lines whose text CP437
// cannot show are passed over, counted, and each is named with the reason it
// was passed over; comments are counted apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tqimport {

/// One dated entry; texts as they stand in the file (UTF-8), trimmed.
struct CalendarEntry {
    uint16_t month = 0;
    uint16_t day = 0;
    std::string text;
    std::vector<std::string> continuations;
};

/// What a file held besides its entries.
struct CalendarCounts {
    size_t entries = 0;
    size_t continuations = 0;
    size_t otherDateForms = 0;     ///< lines (with their continuations) dated otherwise
    size_t impossibleDates = 0;    ///< lines (with their continuations) dated a day that does not exist
    size_t comments = 0;           ///< lines of comments, which are no part of the calendar's text
    size_t preprocessorLines = 0;  ///< "#" lines
    size_t otherLines = 0;         ///< undated lines, and dated lines without text
    size_t unshowable = 0;         ///< lines whose text CP437 cannot show, and their continuations
    size_t cutLines = 0;           ///< lines longer than CalendarLineLimit, cut there
    size_t includedFiles = 0;      ///< files read through include directives
};

/// The longest calendar line taken, in bytes: more than a day of the month
/// file can show (50 lines of 78 characters), in UTF-8 of up to four bytes a
/// character. The rest of a longer line is passed over.
inline constexpr size_t CalendarLineLimit = 16384;

/// The continuations an entry keeps: a day's list shows no more lines.
inline constexpr size_t KeptContinuations = 50;

struct Calendar {
    std::vector<CalendarEntry> entries;
    CalendarCounts counts;
};

/// The date of a line's date field ("07/04", "7/4", "Jul 4", "July 4",
/// "4 Jul"), a day that exists; false for any other form.
bool ParseCalendarDate(std::string_view field, uint16_t& month, uint16_t& day);

/// Whether a date field is of one of those forms but names a day that does
/// not exist ("02/30", "13/01", "00/00", "Feb 30").
bool ImpossibleCalendarDate(std::string_view field);

/// A calendar file read line by line: the entries not yet taken and where
/// the line above left the reading. An entry keeps at most
/// KeptContinuations of its continuations (all are counted).
struct CalendarReader {
    Calendar calendar;
    bool continuing = false;  ///< the continuations go to the last entry
    /// The count that the continuations of a line passed over go to.
    size_t CalendarCounts::* passedOver = nullptr;
    bool inComment = false;
};

/// Why a line was passed over, as the reports name it.
inline constexpr std::string_view SkippedComment = "comment";
inline constexpr std::string_view SkippedPreprocessorLine = "preprocessor line";
inline constexpr std::string_view SkippedOtherDateForm = "date in another form (weekday rule, Easter, *, ...)";
inline constexpr std::string_view SkippedImpossibleDate = "a date that does not exist";
inline constexpr std::string_view SkippedUndated = "no date and tab at its start";
inline constexpr std::string_view SkippedNoText = "date without text";
inline constexpr std::string_view SkippedContinuation = "continues a line passed over";
inline constexpr std::string_view SkippedLoneContinuation = "continues no entry";
inline constexpr std::string_view SkippedUnshowable = "no character that CP437 can show (it would be a line of '?')";

/// Takes the next line of the file, without its line end. Returns why the
/// line was passed over, or nothing when it was taken (blank lines too).
std::string_view ReadCalendarLine(CalendarReader& reader, std::string_view line);

/// Ends a line's continuations (as a line that is not a continuation does),
/// for a line that is read elsewhere: an include.
void EndContinuations(CalendarReader& reader);

/// The entries that no later line can change (all but the last), taken out
/// of the reader; with `atEnd`, all of them.
std::vector<CalendarEntry> TakeFinishedEntries(CalendarReader& reader, bool atEnd);

/// The entries of a calendar file's text, in the file's order.
Calendar ReadCalendar(std::string_view text);

}  // namespace tqimport
