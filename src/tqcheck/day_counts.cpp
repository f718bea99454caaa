#include "tqcheck/day_counts.h"

#include <algorithm>

#include "sources/day_lists.h"
#include "sources/today_key.h"

namespace tqcheck {

void CountEntry(DayCounts& counts, const TakenLine& taken, size_t number) {
    DayTally& tally =
        counts[std::string(1, taken.type) + sources::TwoDigits(taken.month) + sources::TwoDigits(taken.day)];
    bool lost = false;
    for (size_t weekday = 1; weekday <= tally.perWeekday.size(); ++weekday) {
        if (taken.weekday != 0 && taken.weekday != weekday) continue;
        if (++tally.perWeekday[weekday - 1] > sources::DayListEntries) lost = true;
    }
    if (lost) tally.lostLines.push_back(number);
}

std::vector<Finding> DayFindings(const DayCounts& counts) {
    std::vector<Finding> findings;
    for (const auto& [typeAndKey, tally] : counts) {
        if (tally.lostLines.empty()) continue;
        const size_t most = *std::max_element(tally.perWeekday.begin(), tally.perWeekday.end());
        findings.push_back(Finding{tally.lostLines.front(),
                                   message::DayFull(typeAndKey[0], std::string_view(typeAndKey).substr(1), most,
                                                    tally.lostLines.size(), LineRanges(tally.lostLines))});
    }
    return findings;
}

std::string LineRanges(const std::vector<size_t>& numbers) {
    std::string text;
    for (size_t i = 0; i < numbers.size();) {
        size_t last = i;
        while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
        if (!text.empty()) text += ", ";
        text += std::to_string(numbers[i]);
        if (last > i) text += "-" + std::to_string(numbers[last]);
        i = last + 1;
    }
    return text;
}

}  // namespace tqcheck
