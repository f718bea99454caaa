// Any entries: what the spool gives back, read through whole or a month at
// a time, is what was spooled, in its order, however the entries lie across
// the spool's blocks; a spool cut anywhere short of its end is a read fault,
// and a read that fails gives its code. The input is a list of entries, each
// a month byte, a line count byte and, for each line, a length byte (times
// the input's first byte, so that lines of thousands of bytes cross the
// blocks often) and the bytes the line repeats.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/dos_errors.h"
#include "runtime/io_result.h"
#include "tqimport/entry_spool.h"

namespace {

constexpr size_t SpoolBlock = 32768;

struct Entry {
    uint16_t month;
    std::vector<std::string> lines;
    bool operator==(const Entry&) const = default;
};

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t Next() { return at < size ? data[at++] : 0; }
    bool More() const { return at < size; }
};

std::vector<Entry> EntriesOf(Input& input, size_t scale) {
    std::vector<Entry> entries;
    while (input.More()) {
        Entry entry{static_cast<uint16_t>(input.Next() % 12 + 1), {}};
        const size_t lines = input.Next() % 8;
        for (size_t i = 0; i < lines; ++i) {
            const size_t length = input.Next() * scale;
            const char fill = static_cast<char>(input.Next());
            std::string line(length, fill);
            if (!line.empty()) line.back() = static_cast<char>(i);
            entry.lines.push_back(std::move(line));
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The spool's size up to entry `count`: each entry a month byte, a two-byte
// count of lines, and each line's four-byte length and its bytes.
size_t SpooledSize(const std::vector<Entry>& entries, size_t count) {
    size_t bytes = 0;
    for (size_t i = 0; i < count && i < entries.size(); ++i) {
        bytes += 3;
        for (const std::string& line : entries[i].lines) bytes += 4 + line.size();
    }
    return count > entries.size() ? static_cast<size_t>(-1) : bytes;
}

std::vector<Entry> ReadBack(tqimport::EntrySpool& spool, uint16_t& code) {
    std::vector<Entry> back;
    code = tqimport::ReadSpooledEntries(
        spool, [&](uint16_t month, const std::vector<std::string>& lines) { back.push_back({month, lines}); });
    return back;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    runstate::ResetRunState();
    const size_t scale = 1 + data[0] % 160;
    const uint8_t cutAt = data[1];
    Input input{data + 2, size - 2};
    const std::vector<Entry> entries = EntriesOf(input, scale);

    tqimport::EntrySpool spool;
    fuzz::Expect(tqimport::OpenEntrySpool(spool) == 0, "the spool opens");
    for (const Entry& entry : entries) {
        fuzz::Expect(tqimport::SpoolEntry(spool, entry.month, entry.lines) == 0, "an entry is spooled");
    }
    uint16_t code = 0;
    fuzz::Expect(ReadBack(spool, code) == entries && code == 0, "the entries read back are those spooled");
    fuzz::Expect(ReadBack(spool, code) == entries && code == 0, "the spool reads back as often as asked");
    const uint16_t month = static_cast<uint16_t>(cutAt % 12 + 1);
    std::vector<std::vector<std::string>> offered;
    fuzz::Expect(tqimport::OfferSpooledEntries(spool, month, [&](const auto& lines) { offered.push_back(lines); }) == 0,
                 "a month's entries are offered");
    std::vector<std::vector<std::string>> ofMonth;
    for (const Entry& entry : entries) {
        if (entry.month == month) ofMonth.push_back(entry.lines);
    }
    fuzz::Expect(offered == ofMonth, "a month is offered its own entries, in their order");

    // The spool cut short within an entry, at a place the input names: a
    // read fault, the entries before the cut read as they were.
    const std::string name = fakedos::SpoolName();
    const std::string bytes = fakedos::FileBytes(name);
    fuzz::Expect(bytes.size() == SpooledSize(entries, entries.size()), "the spool holds the entries");
    if (!bytes.empty()) {
        size_t cut = cutAt * bytes.size() / 256;
        size_t before = 0;
        while (SpooledSize(entries, before + 1) <= cut) ++before;
        if (SpooledSize(entries, before) == cut) ++cut;  // not at an entry's start
        fakedos::PutFile(name, bytes.substr(0, cut));
        const std::vector<Entry> back = ReadBack(spool, code);
        fuzz::Expect(code == platform::CriticalReadFault, "a spool cut short is a read fault");
        fuzz::Expect(back.size() == before && std::equal(back.begin(), back.end(), entries.begin()),
                     "the entries before the cut read as they were");
        fakedos::PutFile(name, bytes);
        // A read that fails after `okReads` good ones: the spool takes one
        // read a block and one more that finds the end.
        const int okReads = cutAt % 3;
        fakedos::FailReads(name, platform::DosAccessDenied, okReads);
        const std::vector<Entry> failed = ReadBack(spool, code);
        const size_t reads = (bytes.size() + SpoolBlock - 1) / SpoolBlock + 1;
        fuzz::Expect(code == (static_cast<size_t>(okReads) < reads ? platform::DosAccessDenied : 0),
                     "a read that fails gives its code");
        fuzz::Expect(failed.size() <= entries.size() && std::equal(failed.begin(), failed.end(), entries.begin()),
                     "the entries before a failed read read as they were");
    }
    tqimport::CloseEntrySpool(spool);
    fuzz::Expect(!fakedos::SpoolOpen() && fakedos::OpenHandleCount() == 0, "the spool is closed and gone");

    // On a disk with room for fewer bytes than the entries take, spooling
    // or reading back says so (a short write is a write fault); with room
    // enough, all of them read back.
    runstate::ResetRunState();
    const size_t room = static_cast<size_t>(cutAt) * scale * 256;
    fakedos::SetFreeSpace(room);
    tqimport::EntrySpool small;
    fuzz::Expect(tqimport::OpenEntrySpool(small) == 0, "the spool opens");
    uint16_t first = 0;
    for (const Entry& entry : entries) {
        const uint16_t spooled = tqimport::SpoolEntry(small, entry.month, entry.lines);
        if (first == 0) first = spooled;
    }
    const std::vector<Entry> back = ReadBack(small, code);
    if (first == 0) first = code;
    if (SpooledSize(entries, entries.size()) > room) {
        fuzz::Expect(first == runtime::IoDiskWrite, "a full disk is a write fault");
    } else {
        fuzz::Expect(first == 0 && back == entries, "with room enough the entries read back");
    }
    return 0;
}
