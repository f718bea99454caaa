// The checks of one line of a month file: its line end and length as read,
// its type letter, key and date, its flag and the entry it gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/line_reader.h"
#include "tqcheck/messages.h"

namespace tqcheck {

/// A line that TQTODAY takes on some day: its type and date, and for an R
/// line the weekday it is limited to (0: every day). `type` is NoType for a
/// line that is never taken.
struct TakenLine {
    char type = '\0';
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t weekday = 0;
};

/// Checks line `number` as TQTODAY reads it (`line`, at most 255 characters)
/// and as it stands in the file (`raw`), for a file of `fileMonth` (1-12, or
/// 0 when the file's name names no month). Appends the findings.
TakenLine CheckLine(std::string_view line, const runtime::LineFacts& raw, size_t number, uint16_t fileMonth,
                    std::vector<Finding>& findings);

}  // namespace tqcheck
