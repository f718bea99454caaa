#include "tqcheck/day_counts.h"

#include <algorithm>

#include "sources/day_lists.h"
#include "sources/today_key.h"

namespace tqcheck {
namespace {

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
    DayTally& tally =
        counts[std::string(1, taken.type) + sources::TwoDigits(taken.month) + sources::TwoDigits(taken.day)];
    bool lost = false;
    for (size_t weekday = 1; weekday <= tally.perWeekday.size(); ++weekday) {
        if (taken.weekday != 0 && taken.weekday != weekday) continue;
        if (++tally.perWeekday[weekday - 1] > sources::DayListEntries) lost = true;
    }
    if (lost) AddLost(tally.lost, number);
}

std::vector<Finding> DayFindings(const DayCounts& counts) {
    std::vector<Finding> findings;
    for (const auto& [typeAndKey, tally] : counts) {
        if (tally.lost.count == 0) continue;
        const size_t most = *std::max_element(tally.perWeekday.begin(), tally.perWeekday.end());
        findings.push_back(Finding{tally.lost.first,
                                   message::DayFull(typeAndKey[0], std::string_view(typeAndKey).substr(1), most,
                                                    tally.lost.count, LostLineRanges(tally.lost))});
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
