// How many entries each day gets in each list, and which lines go past a
// list's 50 entries and so never show. An R line limited to a weekday counts
// only on that weekday, so a day's reminders are counted per weekday.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tqcheck/line_checks.h"
#include "tqcheck/messages.h"

namespace tqcheck {

struct DayTally {
    std::array<size_t, 7> perWeekday{};  ///< entries on Sunday ... Saturday
    std::vector<size_t> lostLines;       ///< past the 50th entry on some weekday
};

/// Tallies by type letter and key ("S0704").
using DayCounts = std::map<std::string, DayTally>;

/// Counts a taken line's entry on its day.
void CountEntry(DayCounts& counts, const TakenLine& taken, size_t number);

/// One finding for each day and list with lines past the 50th entry, at the
/// first of those lines.
std::vector<Finding> DayFindings(const DayCounts& counts);

/// Line numbers as "51-53, 60".
std::string LineRanges(const std::vector<size_t>& numbers);

}  // namespace tqcheck
