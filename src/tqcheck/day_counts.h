// How many entries each day gets in each list, and which lines go past a
// list's 50 entries and so never show. An R line limited to a weekday counts
// only on that weekday, so a day's reminders are counted per weekday. What is
// kept does not grow with the file: the lines that do not show are counted,
// and only their first ranges are listed.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tqcheck/line_checks.h"
#include "tqcheck/messages.h"

namespace tqcheck {

/// The ranges of line numbers listed in a finding; later ones are only counted.
inline constexpr size_t ListedRanges = 10;

/// Lines past the 50th entry on some weekday.
struct LostLines {
    size_t count = 0;
    size_t first = 0;
    std::vector<std::pair<size_t, size_t>> ranges;  ///< the first ListedRanges, first and last line
    bool more = false;                              ///< lines past those ranges
};

/// The entries on one day: those of every weekday, and those of one weekday
/// on top (the entries on Sunday are `entries[EveryDay] + entries[1]`).
struct DayTally {
    static constexpr size_t EveryDay = 0;
    /// By TakenLine's weekday: [EveryDay], then [1] Sunday ... [7] Saturday.
    std::array<size_t, 8> entries{};
    size_t mostOnAWeekday = 0;  ///< the largest of entries[1] ... entries[7]
    LostLines lost;
};

/// The lists: S, B and R.
inline constexpr size_t ListKinds = 3;

/// Tallies by list, month and day: one for every day of the year.
struct DayCounts {
    std::array<std::array<std::array<DayTally, 32>, 13>, ListKinds> tallies;
};

/// Counts a taken line's entry on its day. The line is one that CheckLine
/// took: of type S, B or R, on a day that exists, of weekday 0 to 7.
void CountEntry(DayCounts& counts, const TakenLine& taken, size_t number);

/// One finding for each day and list with lines past the 50th entry, at the
/// first of those lines.
std::vector<Finding> DayFindings(const DayCounts& counts);

/// Line numbers as "51-53, 60".
std::string LineRanges(const std::vector<size_t>& numbers);

/// The lost lines as "51-53, 60", with ", ..." for lines past the listed ranges.
std::string LostLineRanges(const LostLines& lost);

}  // namespace tqcheck
