// A calendar and the files it includes, any texts, on the in-memory disk:
// the reading must end, read no file twice, leave no file open, fail exactly
// when an include names no file or nests too deep (naming the include's file
// and line), and hand on the entries that a plain expansion of the includes
// gives. The input holds the files' texts, split at NUL bytes: the first is
// the calendar, the others have the names of FileName, some beside it, some
// in a directory, some in the system's calendar directory.
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/dos_services.h"
#include "platform/host_files.h"
#include "tqimport/calendar_source.h"

namespace {

constexpr size_t MostFiles = 72;
constexpr char FileSeparator = '\0';
constexpr std::string_view CalendarName = "main.cal";

// File k (from 1): "k.cal", beside the calendar, in "x", or in the system's
// calendar directory.
std::string FileName(size_t k) {
    if (k == 0) return std::string(CalendarName);
    const std::string base = std::to_string(k) + ".cal";
    switch (k % 4) {
        case 2: return "x/" + base;
        case 3: return platform::HostPathIn(platform::SystemCalendarDirectory(), base);
        default: return base;
    }
}

// How the disk tells names apart: regardless of case, "/" and "\" alike.
std::string KeyOf(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '/') c = '\\';
    }
    return key;
}

struct Expansion {
    std::map<std::string, std::string> texts;  ///< by key
    std::set<std::string> read;                ///< keys
    std::vector<tqimport::CalendarEntry> entries;
    size_t included = 0;
    std::string failedAt;  ///< "file:line" of the include that failed
};

// The file an include names: beside the including file, else in the
// system's calendar directory; empty when neither has it.
std::string Resolve(const Expansion& expansion, const std::string& including, std::string_view name) {
    const std::string beside = platform::HostPathIn(platform::HostDirectoryOf(including), name);
    if (expansion.texts.count(KeyOf(beside)) != 0) return beside;
    if (platform::SystemCalendarDirectory().empty()) return {};
    const std::string system = platform::HostPathIn(platform::SystemCalendarDirectory(), name);
    return expansion.texts.count(KeyOf(system)) != 0 ? system : std::string();
}

// The text between two includes is read as a calendar of its own: nothing
// of it goes on across an include, in either direction.
void TakePiece(Expansion& expansion, tqimport::CalendarReader& piece) {
    for (tqimport::CalendarEntry& entry : piece.calendar.entries) expansion.entries.push_back(std::move(entry));
    piece = tqimport::CalendarReader{};
}

// Reads `file`, the innermost of `open` files, in place of its includes.
bool Expand(Expansion& expansion, const std::string& file, size_t open) {
    std::string_view text = expansion.texts.at(KeyOf(file));
    tqimport::CalendarReader piece;
    for (size_t number = 1; !text.empty(); ++number) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end).substr(0, tqimport::CalendarLineLimit);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::string_view name = piece.inComment ? std::string_view() : tqimport::IncludedName(line);
        if (name.empty()) {
            tqimport::ReadCalendarLine(piece, line);
            continue;
        }
        TakePiece(expansion, piece);
        const std::string included = Resolve(expansion, file, name);
        const bool missing = included.empty();
        if (!missing && expansion.read.count(KeyOf(included)) != 0) continue;
        if (missing || open + 1 > tqimport::IncludeDepthLimit) {
            expansion.failedAt = file + ":" + std::to_string(number);
            return false;
        }
        expansion.read.insert(KeyOf(included));
        ++expansion.included;
        if (!Expand(expansion, included, open + 1)) return false;
    }
    TakePiece(expansion, piece);
    return true;
}

// How often each file was read from its start, by key (the first read of an
// open that did not move the file pointer first), and whether every file
// opened was closed again.
struct Readings {
    std::map<std::string, size_t> starts;
    bool allClosed = true;
};

Readings ReadingsOnDisk() {
    struct Opened {
        std::string key;
        bool movedOrRead = false;
    };
    std::map<platform::DosHandle, Opened> open;
    Readings readings;
    for (const fakedos::DosCall& call : fakedos::Calls()) {
        if (call.result != 0) continue;
        switch (call.kind) {
            case fakedos::CallKind::OpenHost: open[call.handle] = Opened{KeyOf(call.name)}; break;
            case fakedos::CallKind::Seek: open[call.handle].movedOrRead = true; break;
            case fakedos::CallKind::Read:
                if (!open[call.handle].movedOrRead) ++readings.starts[open[call.handle].key];
                open[call.handle].movedOrRead = true;
                break;
            case fakedos::CallKind::Close: open.erase(call.handle); break;
            default: break;
        }
    }
    readings.allClosed = open.empty();
    return readings;
}

bool SameEntry(const tqimport::CalendarEntry& a, const tqimport::CalendarEntry& b) {
    return a.month == b.month && a.day == b.day && a.text == b.text && a.continuations == b.continuations;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runstate::ResetRunState();
    Expansion expansion;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (size_t k = 0; k < MostFiles; ++k) {
        const size_t end = input.find(FileSeparator);
        const std::string name = FileName(k);
        const std::string text(input.substr(0, end));
        fakedos::PutFile(name, text);
        expansion.texts[KeyOf(name)] = text;
        if (end == std::string_view::npos) break;
        input.remove_prefix(end + 1);
    }

    tqimport::CalendarReader reader;
    std::vector<tqimport::CalendarEntry> taken;
    const tqimport::CalendarSink sink{[&](const tqimport::CalendarEntry& entry) { taken.push_back(entry); }, {}};
    std::string problem;
    bool read = false;
    const std::string calendar(CalendarName);
    fuzz::Expect(
        fakedos::ExitCodeOf([&] { read = tqimport::ReadCalendarSource(calendar, reader, sink, problem); }) == -1,
        "reading a calendar never ends the run");

    expansion.read.insert(KeyOf(calendar));
    const bool expanded = Expand(expansion, calendar, 1);
    fuzz::Expect(read == expanded, "a reading fails exactly when an include is missing or nests too deep");

    const Readings readings = ReadingsOnDisk();
    fuzz::Expect(readings.allClosed, "every file opened is closed");
    for (const auto& [key, starts] : readings.starts) {
        fuzz::Expect(starts == 1, "no file is read twice");
        fuzz::Expect(expansion.read.count(key) != 0, "only the files the includes reach are read");
    }
    fuzz::Expect(readings.starts.size() == expansion.read.size(), "every file the includes reach is read");
    if (!read) {
        fuzz::Expect(problem.starts_with(expansion.failedAt + ": "), "the failure names the include's file and line");
        return 0;
    }
    fuzz::Expect(problem.empty(), "a reading that succeeds has no problem");
    fuzz::Expect(reader.calendar.entries.empty(), "every entry is handed on");
    fuzz::Expect(reader.calendar.counts.includedFiles == expansion.included, "each included file is counted");
    fuzz::Expect(taken.size() == expansion.entries.size(), "the entries of the expanded calendar are handed on");
    for (size_t i = 0; i < taken.size(); ++i) {
        fuzz::Expect(SameEntry(taken[i], expansion.entries[i]), "the entries of the expanded calendar, in order");
    }
    return 0;
}
