#include "tqcheck/day_counts.h"

#include <algorithm>

#include "sources/day_lists.h"
#include "sources/event_line.h"
#include "sources/today_key.h"

namespace tqcheck {
namespace {

// The type letter of each list, in the order of its tallies.
constexpr std::array<char, ListKinds> TalliedTypes = {sources::EventType, sources::BirthdayType, sources::ReminderType};

void AddLost(LostLines& lost, size_t number) {
    if (lost.count++ == 0) lost.first = number;
    if (lost.more) return;
    if (!lost.ranges.empty() && lost.ranges.back().second + 1 == number) {
        lost.ranges.back().second = number;
    } else if (lost.ranges.size() < ListedRanges) {
        lost.ranges.emplace_back(number, number);
    } else {
        lost.more = true;
    }
}

std::string RangeText(size_t first, size_t last) {
    return std::to_string(first) + (last > first ? "-" + std::to_string(last) : std::string());
}

}  // namespace

void CountEntry(DayCounts& counts, const TakenLine& taken, size_t number) {
    // The list of one of the three types, told by compares rather than a
    // search: the types of a file's lines come in no order to foresee.
    const size_t list = static_cast<size_t>(taken.type == TalliedTypes[1]) + 2 * (taken.type == TalliedTypes[2]);
    DayTally& tally = counts.tallies[list][taken.month][taken.day];
    // The line is lost when it is past the 50th entry on some weekday it
    // shows on: a line of every day on the weekday with the most entries
    // (beside those of every day), a line of one weekday on its own.
    const bool everyDay = taken.weekday == DayTally::EveryDay;
    const size_t count = ++tally.entries[taken.weekday];
    tally.mostOnAWeekday = std::max(tally.mostOnAWeekday, everyDay ? 0 : count);
    const size_t most = tally.entries[DayTally::EveryDay] + (everyDay ? tally.mostOnAWeekday : count);
    if (most > sources::DayListEntries) AddLost(tally.lost, number);
}

std::vector<Finding> DayFindings(const DayCounts& counts) {
    std::vector<Finding> findings;
    for (size_t type = 0; type < TalliedTypes.size(); ++type) {
        for (uint16_t month = 1; month <= 12; ++month) {
            for (uint16_t day = 1; day <= 31; ++day) {
                const DayTally& tally = counts.tallies[type][month][day];
                if (tally.lost.count == 0) continue;
                const size_t most = tally.entries[DayTally::EveryDay] + tally.mostOnAWeekday;
                const std::string key = sources::TwoDigits(month) + sources::TwoDigits(day);
                findings.push_back(Finding{
                    tally.lost.first,
                    message::DayFull(TalliedTypes[type], key, most, tally.lost.count, LostLineRanges(tally.lost))});
            }
        }
    }
    return findings;
}

std::string LineRanges(const std::vector<size_t>& numbers) {
    std::string text;
    for (size_t i = 0; i < numbers.size();) {
        size_t last = i;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
        if (!text.empty()) text += ", ";
        text += RangeText(numbers[i], numbers[last]);
        i = last + 1;
    }
    return text;
}

std::string LostLineRanges(const LostLines& lost) {
    std::string text;
    for (const auto& [first, last] : lost.ranges) text += (text.empty() ? "" : ", ") + RangeText(first, last);
    return lost.more ? text + ", ..." : text;
}

}  // namespace tqcheck
