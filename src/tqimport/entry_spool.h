// The entries of an import's calendars, kept in a temporary file between
// their one reading and their offering to the months: a calendar may be a
// pipe, which gives its bytes once, and memory stays the same however large
// the calendars are. The spool is read through as often as needed, all of
// it or one month's entries, so a month can be offered its entries again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_services.h"

namespace tqimport {

/// The spool file and the bytes that go in next; closed at the latest when
/// it goes out of scope.
struct EntrySpool {
    EntrySpool() = default;
    EntrySpool(const EntrySpool&) = delete;
    EntrySpool& operator=(const EntrySpool&) = delete;
    ~EntrySpool();

    platform::DosHandle handle = platform::NoHandle;
    std::string pending;  ///< written in blocks
};

/// An entry read back: its month (1 to 12) and its month-file lines.
using SpooledEntryFn = std::function<void(uint16_t month, const std::vector<std::string>& lines)>;

/// Makes the spool (platform::OpenSpoolFile). Returns 0 or a DOS error code.
uint16_t OpenEntrySpool(EntrySpool& spool);

/// Adds an entry of a month (1 to 12). Returns 0 or a DOS error code (a full
/// disk is a write fault).
uint16_t SpoolEntry(EntrySpool& spool, uint16_t month, const std::vector<std::string>& lines);

/// Reads the spool through from its start, each entry in the order it was
/// spooled. Returns 0 or a DOS error code.
uint16_t ReadSpooledEntries(EntrySpool& spool, const SpooledEntryFn& take);

/// The entries of one month, in the order they were spooled. Returns 0 or a
/// DOS error code.
uint16_t OfferSpooledEntries(EntrySpool& spool, uint16_t month,
                             const std::function<void(const std::vector<std::string>&)>& offer);

/// Closes the spool, which the host then removes.
void CloseEntrySpool(EntrySpool& spool);

}  // namespace tqimport
