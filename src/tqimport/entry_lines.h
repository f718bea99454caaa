// An entry of a calendar file as lines of a month file: "S" (or the kind
// chosen) with MMDD and the text, then each continuation with the "C" flag in
// column 10. Texts are converted from UTF-8 to CP437 and wrapped so that no
// entry is longer than TQTODAY shows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tqimport/calendar_file.h"

namespace tqimport {

/// A text in CP437 for the board: control characters become blanks, valid
/// UTF-8 is converted (the common punctuation CP437 lacks in its plain form,
/// other characters CP437 lacks become "?"); in other text
/// every byte above 127 becomes "?" and `utf8` is set to false.
std::string BoardText(std::string_view text, bool& utf8);

/// Whether a text shows anything as BoardText makes it: a character other
/// than blanks and the "?" that stand for what CP437 lacks.
bool ShowsInCp437(std::string_view text);

/// Splits a text at blanks into pieces of at most `firstWidth` characters
/// for the first and `width` for the others; a word longer than that is split
/// where the width ends. Blanks at the pieces' ends go.
std::vector<std::string> Wrapped(std::string_view text, size_t firstWidth, size_t width);

/// What making the lines of a calendar's entries came across.
struct EntryTally {
    size_t notUtf8 = 0;     ///< texts that were not UTF-8
    size_t cutEntries = 0;  ///< entries longer than a day's list, cut to its 50 lines
};

/// The month-file lines of an entry for a type letter (S, B or R), in CP437;
/// at most the 50 lines that a day's list shows, the rest cut (and counted
/// in `tally`, as are the texts that were not UTF-8).
std::vector<std::string> EntryLines(const CalendarEntry& entry, char type, EntryTally& tally);

}  // namespace tqimport
