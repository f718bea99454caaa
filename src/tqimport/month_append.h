// Adding lines to a month file: the file is read first as TQTODAY reads it,
// then appended to through the shared-access driver (which places the append
// on a trailing Ctrl-Z). A line the file already holds is not added again,
// and no day of the list gets more than the 50 entries TQTODAY shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tqimport {

struct MonthImport {
    size_t added = 0;    ///< lines added
    size_t present = 0;  ///< lines the file held already
    size_t dayFull = 0;  ///< entries left out: their day would have had more than 50
    uint16_t error = 0;  ///< DOS or I/O code of a failed read, open or write
    /// Nothing was added: the text ends at a Ctrl-Z that is not the end of
    /// the file, so added lines would never be read.
    bool ctrlZBeforeEnd = false;
};

/// Adds the entries (each its lines, the first one carrying the type letter
/// and key) to a month file (a DOS name), creating the file when it is
/// missing. Lines end in CR LF. When nothing is to be added the file is not
/// opened for writing.
MonthImport AppendEntries(std::string_view dosName, const std::vector<std::vector<std::string>>& entries);

}  // namespace tqimport
