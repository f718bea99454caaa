// Today's date, its month-day key, and the name of the month's events file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/capped_text.h"

namespace sources {

struct Date {
    uint16_t Month = 0;      ///< 1-12
    uint16_t Day = 0;        ///< 1-31
    uint16_t DayOfWeek = 0;  ///< 0 = Sunday ... 6 = Saturday
};

/// Today's date, set by MakeTodayKey.
extern Date CurrentDate;

/// Today's key, four digits MMDD, stored by the run.
extern core::Text TodayKey;

/// The decimal digits of a number, with a "0" in front when there is only one.
std::string TwoDigits(uint16_t value);

/// Queries the system date into CurrentDate and returns its key.
std::string MakeTodayKey();

/// The events file of TodayKey's month, "TODAY.JAN" to "TODAY.DEC".
std::string_view MonthFileName();

/// The events file of a month 1-12, "TODAY.JAN" to "TODAY.DEC"; empty for
/// any other number.
std::string_view MonthFileNameOf(uint16_t month);

}  // namespace sources
