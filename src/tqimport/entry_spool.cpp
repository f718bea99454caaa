/*
 * Packs entries into length-prefixed records, gathers them in the spool's pending buffer and
 * writes that to a temporary file in blocks. Reading back first writes out what is still pending,
 * goes to the file's start and decodes record after record, handing each whole entry to a
 * callback. The spool must be opened before entries are added, and closing it drops whatever is
 * pending.
 */
#include "tqimport/entry_spool.h"

#include <array>

#include "platform/dos_errors.h"
#include "platform/host_files.h"
#include "runtime/io_result.h"

namespace tqimport {
namespace {

// An entry is its month (one byte), its count of lines (two bytes), then
// each line's length (four bytes) and bytes; the numbers low byte first.
constexpr size_t MonthBytes = 1;
constexpr size_t CountBytes = 2;
constexpr size_t LengthBytes = 4;
constexpr uint16_t SpoolBlock = 32768;

// The value 300 in two bytes goes in as 2C 01; SpoolReader::Number undoes this.
void PutNumber(std::string& bytes, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint16_t Flush(EntrySpool& spool) {
    std::string_view bytes = spool.pending;
    while (!bytes.empty()) {
        // The count must fit 16 bits, so 70000 pending bytes go out as 32768, 32768 and 4464.
        const uint16_t count = bytes.size() < SpoolBlock ? static_cast<uint16_t>(bytes.size()) : SpoolBlock;
        uint16_t written = 0;
        if (const uint16_t code = platform::WriteHandle(spool.handle, bytes.data(), count, written)) return code;
        if (written != count) return runtime::IoDiskWrite;
        bytes.remove_prefix(count);
    }
    spool.pending.clear();
    return 0;
}

// The spool read a block at a time.
struct SpoolReader {
    platform::DosHandle handle;
    std::array<char, SpoolBlock> block{};
    uint16_t filled = 0;
    uint16_t used = 0;
    uint16_t error = 0;

    // The next `count` bytes; false at the end of the spool or on a failure
    // (error set; an entry cut short is a read fault).
    bool Take(size_t count, std::string& bytes, bool entryStart) {
        bytes.clear();
        while (bytes.size() < count) {
            if (used == filled) {
                used = 0;
                error = platform::ReadHandle(handle, block.data(), SpoolBlock, filled);
                // A read of no bytes is the regular end only where a month byte would begin an
                // entry; there false comes back with error still 0.
                if (error == 0 && filled == 0 && !(entryStart && bytes.empty())) {
                    error = platform::CriticalReadFault;
                }
                if (error != 0 || filled == 0) return false;
            }
            // A field may straddle two blocks: of 10 bytes wanted with 4 left, 4 are taken, the
            // block is refilled and 6 follow.
            const size_t take = std::min<size_t>(count - bytes.size(), filled - used);
            bytes.append(block.data() + used, take);
            used = static_cast<uint16_t>(used + take);
        }
        return true;
    }

    bool Number(size_t width, uint32_t& value, bool entryStart = false) {
        std::string bytes;
        if (!Take(width, bytes, entryStart)) return false;
        value = 0;
        // Where char is signed, a byte from 80 hex up would spread its sign over the higher bits
        // without the cast to uint8_t.
        for (size_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
        return true;
    }
};

}  // namespace

EntrySpool::~EntrySpool() { CloseEntrySpool(*this); }

uint16_t OpenEntrySpool(EntrySpool& spool) {
    spool.pending.clear();
    return platform::OpenSpoolFile(spool.handle);
}

uint16_t SpoolEntry(EntrySpool& spool, uint16_t month, const std::vector<std::string>& lines) {
    PutNumber(spool.pending, month, MonthBytes);
    PutNumber(spool.pending, static_cast<uint32_t>(lines.size()), CountBytes);
    for (const std::string& line : lines) {
        PutNumber(spool.pending, static_cast<uint32_t>(line.size()), LengthBytes);
        spool.pending += line;
    }
    return spool.pending.size() >= SpoolBlock ? Flush(spool) : 0;
}

uint16_t ReadSpooledEntries(EntrySpool& spool, const SpooledEntryFn& take) {
    // This comes before the seek, since the pending bytes belong behind those already written.
    if (const uint16_t code = Flush(spool)) return code;
    int32_t position = 0;
    if (const uint16_t code = platform::MoveFilePointer(spool.handle, 0, platform::SeekFromStart, position)) {
        return code;
    }
    SpoolReader reader{spool.handle};
    std::vector<std::string> lines;
    uint32_t month = 0;
    while (reader.Number(MonthBytes, month, true)) {
        uint32_t count = 0;
        // The end of the file here has set the reader's error, so the return below reports it.
        if (!reader.Number(CountBytes, count)) break;
        lines.resize(count);
        for (std::string& line : lines) {
            uint32_t length = 0;
            if (!reader.Number(LengthBytes, length) || !reader.Take(length, line, false)) return reader.error;
        }
        // The lines are reused for the next entry, so a callback that keeps them must copy them.
        // Entries handed over before a later failure stay handed over.
        take(static_cast<uint16_t>(month), lines);
    }
    return reader.error;
}

uint16_t OfferSpooledEntries(EntrySpool& spool, uint16_t month,
                             const std::function<void(const std::vector<std::string>&)>& offer) {
    return ReadSpooledEntries(spool, [&](uint16_t entryMonth, const std::vector<std::string>& lines) {
        if (entryMonth == month) offer(lines);
    });
}

void CloseEntrySpool(EntrySpool& spool) {
    // A second close, such as the destructor's after an explicit one, does nothing.
    if (spool.handle == platform::NoHandle) return;
    // Nothing of the spool is kept, so a failed close loses nothing.
    static_cast<void>(platform::CloseHandle(spool.handle));
    spool.handle = platform::NoHandle;
    spool.pending.clear();
}

}  // namespace tqimport
