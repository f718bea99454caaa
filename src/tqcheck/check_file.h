// Checking one month file: every line read as TQTODAY reads it, the findings
// in line order, and a summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_kind.h"
#include "tqcheck/day_counts.h"
#include "tqcheck/messages.h"

namespace tqcheck {

struct Summary {
    size_t lines = 0;      ///< lines TQTODAY reads
    size_t events = 0;     ///< S entries taken on their day
    size_t birthdays = 0;  ///< B entries
    size_t reminders = 0;  ///< R entries
    bool monthKnown = false;
    std::vector<uint16_t> daysWithoutEntry;  ///< of the file's month, when known
};

struct FileReport {
    uint16_t error = 0;  ///< DOS or I/O code when the file could not be read
    /// When it could not be opened: what the host says is there (a device,
    /// a directory, a FIFO, which TQTODAY reads as missing; a loop of links).
    platform::FileKind kind = platform::FileKind::Regular;
    std::vector<Finding> findings;
    Summary summary;
    DayCounts counts;  ///< the entries of each day, as the findings and summary were made from
};

/// The month a file's name names: 1 for TODAY.JAN ... 12 for TODAY.DEC, the
/// name's last component compared regardless of case; 0 for any other name.
uint16_t MonthOfFileName(std::string_view name);

/// Reads and checks a month file (a DOS name) for `month` (1-12, or 0 when
/// its name names none).
FileReport CheckMonthFile(std::string_view dosName, uint16_t month);

/// The same for a file named by a host path (platform/host_files.h).
FileReport CheckHostMonthFile(const std::string& hostPath, uint16_t month);

}  // namespace tqcheck
