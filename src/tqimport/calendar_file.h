// Calendar files in the common Unix calendar format: a date at the start of
// a line (MM/DD, or a month name and a day), a tab, the text; the lines that
// follow and begin with a tab continue it. Lines in other date forms
// (weekday rules, Easter, "*"), preprocessor lines and comments are passed
// over and counted.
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
    size_t preprocessorLines = 0;  ///< "#" lines and comment lines
    size_t otherLines = 0;         ///< undated lines, and dated lines without text
};

struct Calendar {
    std::vector<CalendarEntry> entries;
    CalendarCounts counts;
};

/// The date of a line's date field ("07/04", "7/4", "Jul 4", "July 4",
/// "4 Jul"), a day that exists; false for any other form.
bool ParseCalendarDate(std::string_view field, uint16_t& month, uint16_t& day);

/// The entries of a calendar file's text, in the file's order.
Calendar ReadCalendar(std::string_view text);

}  // namespace tqimport
