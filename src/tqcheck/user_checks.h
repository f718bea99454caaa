// Checking the host board's user file as TQTODAY reads it with /U: whole
// 315-byte records, and birth dates whose month and day can match a day.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/file_kind.h"
#include "tqcheck/messages.h"

namespace tqcheck {

struct UserFileReport {
    uint16_t error = 0;  ///< DOS code when the file could not be opened or read (2: there is none)
    /// When it could not be opened: what the host says is there (a device,
    /// a directory, a FIFO, which TQTODAY passes over; a loop of links).
    platform::FileKind kind = platform::FileKind::Regular;
    size_t records = 0;             ///< whole records
    bool endsInRecord = false;      ///< a part of a record follows the whole ones
    std::vector<Finding> findings;  ///< by record number, from 1
};

/// Reads the user file (a DOS name) record by record, read only with others
/// allowed to read and write, as TQTODAY opens it. A device is refused
/// (5, access denied) as the open refuses a directory or a FIFO.
UserFileReport CheckUserFile(std::string_view dosName);

}  // namespace tqcheck
