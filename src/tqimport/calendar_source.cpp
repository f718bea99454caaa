#include "tqimport/calendar_source.h"

#include <cstdint>
#include <set>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "platform/host_files.h"
#include "platform/one_line_text.h"
#include "toolkit/dos_error_text.h"
#include "tqimport/whole_message.h"

namespace tqimport {
namespace {

constexpr std::string_view Directive = "include";
constexpr std::string_view CannotReadText = "{}: cannot read ({})";
constexpr std::string_view CannotReadIncluded = "{} (included at {}): cannot read ({})";
constexpr std::string_view CannotIncludeText = "{}: cannot include {} ({})";
constexpr std::string_view DeviceIncluded = "it is {}, not a file";
constexpr std::string_view NestedTooDeep = "includes nest deeper than {} files";
constexpr std::string_view NotFound = "not found beside it";
constexpr std::string_view NotFoundInSystem = "not found beside it or in {}";
constexpr std::string_view Blanks = " \t";
// Read only; others may read and write.
constexpr uint8_t ReadDenyNoneCode = platform::AccessRead | platform::SharingDenyNone;

// One calendar's reading: where its entries and reports go, and the files
// read so far (each by its identity, whatever its name).
struct Reading {
    CalendarReader& reader;
    const CalendarSink& sink;
    std::set<platform::FileIdentity> read;
    std::string& problem;
};

// A file being read: a regular file is opened again for each block, so that
// includes nested deeper than the process has handles can be read; anything
// else (a pipe, a FIFO, standard input) is read through the one handle that
// stays open, as it gives its bytes once.
struct SourceFile {
    std::string path;        ///< the host path; empty for standard input
    std::string shown;       ///< the name in messages
    std::string includedAt;  ///< "FILE:LINE" of the include that brought it in, if any
    platform::FileKind kind = platform::FileKind::Missing;
    platform::DosHandle handle = platform::NoHandle;
    uint32_t offset = 0;  ///< of the next block of a regular file
};

// "FILE:LINE", the place of an include.
constexpr std::string_view PlaceText = "{}:{}";

std::string Place(const std::string& file, size_t line) { return Filled<PlaceText>(file, std::to_string(line)); }

// The problems' texts show each name escaped (platform::EscapedHostNameForOneLine):
// a calendar's name comes from the command line, an include's from inside a
// calendar, and neither may put a control character into the message.
std::string ShownName(std::string_view name) { return platform::EscapedHostNameForOneLine(name); }

// Whether a file missing at this path would be one of the system's calendar
// files, which a package of their own installs.
bool InSystemCalendars(std::string_view path) {
    const std::string_view system = platform::SystemCalendarDirectory();
    if (system.empty()) return false;
    return path.size() > system.size() && path.substr(0, system.size()) == system && path[system.size()] == '/';
}

std::string CannotRead(const SourceFile& file, uint16_t code) {
    std::string why = toolkit::PathErrorText(code, file.path);
    if ((code == platform::DosFileNotFound || code == platform::DosPathNotFound) && InSystemCalendars(file.path)) {
        why += SystemCalendarsPackageText;
    }
    if (file.includedAt.empty()) return Filled<CannotReadText>(ShownName(file.shown), why);
    return Filled<CannotReadIncluded>(ShownName(file.shown), ShownName(file.includedAt), why);
}

// "FILE:LINE: cannot include NAME (WHY)".
std::string CannotInclude(const SourceFile& included, std::string_view name, std::string_view why) {
    return Filled<CannotIncludeText>(ShownName(included.includedAt), ShownName(name), why);
}

// One block of a regular file from `offset` on, the file open only for the
// read.
uint16_t ReadBlockAt(const std::string& file, uint32_t offset, char* block, uint16_t& got) {
    got = 0;
    platform::DosHandle handle;
    uint16_t code = platform::OpenHostFile(file.c_str(), ReadDenyNoneCode, handle);
    if (code != 0) return code;
    int32_t position = 0;
    if (offset > 0)
        code = platform::MoveFilePointer(handle, static_cast<int32_t>(offset), platform::SeekFromStart, position);
    if (code == 0) code = platform::ReadHandle(handle, block, CalendarReadBlock, got);
    const uint16_t closed = platform::CloseHandle(handle);
    return code != 0 ? code : closed;
}

// The next block of a file; `last` is set when it is the file's last (for a
// regular file, a block shorter than asked for; for a stream, its end).
uint16_t NextBlock(SourceFile& file, char* block, uint16_t& got, bool& last) {
    if (file.kind == platform::FileKind::Regular) {
        const uint16_t code = ReadBlockAt(file.path, file.offset, block, got);
        file.offset += got;
        last = got < CalendarReadBlock;
        return code;
    }
    const uint16_t code = platform::ReadHandle(file.handle, block, CalendarReadBlock, got);
    last = got == 0;
    return code;
}

// Opens a file that is no regular file for its reading; a regular file is
// opened block by block.
uint16_t OpenSource(SourceFile& file) {
    if (file.kind == platform::FileKind::Regular || file.handle != platform::NoHandle) return 0;
    return platform::OpenHostStream(file.path.c_str(), file.handle);
}

uint16_t CloseSource(SourceFile& file) {
    if (file.handle == platform::NoHandle) return 0;
    const uint16_t code = platform::CloseHandle(file.handle);
    file.handle = platform::NoHandle;
    return code;
}

// The file an include names: beside the including file, else in the system's
// calendar directory; nothing when neither has it. A loop of symbolic links
// is found too, so that its reading fails saying so rather than "not found".
std::string FindIncluded(const SourceFile& including, std::string_view name) {
    std::vector<std::string> candidates{platform::HostPathIn(platform::HostDirectoryOf(including.path), name)};
    const std::string_view system = platform::SystemCalendarDirectory();
    if (!system.empty()) candidates.push_back(platform::HostPathIn(system, name));
    for (const std::string& candidate : candidates) {
        if (platform::HostPathExists(candidate.c_str()) ||
            platform::KindOfHostPath(candidate.c_str()) == platform::FileKind::LinkLoop) {
            return candidate;
        }
    }
    return {};
}

void HandOn(Reading& reading, bool atEnd) {
    // With atEnd false the last entry stays in the reader, so the report of a skipped line can
    // reach the sink before the entry above it does. sink.take is called untested, while
    // sink.skipped may be left unset.
    for (const CalendarEntry& entry : TakeFinishedEntries(reading.reader, atEnd)) reading.sink.take(entry);
}

void Report(const Reading& reading, const SourceFile& file, size_t line, std::string_view why) {
    if (reading.sink.skipped) reading.sink.skipped(file.shown, line, why);
}

bool ReadFile(Reading& reading, SourceFile& file, size_t depth);

// An include directive: the entry above it is complete, and the named file is
// read in its place unless it has been read already.
bool Include(Reading& reading, const SourceFile& file, size_t line, std::string_view name, size_t depth) {
    CalendarReader& reader = reading.reader;
    HandOn(reading, true);
    EndContinuations(reader);
    SourceFile included;
    included.path = FindIncluded(file, name);
    included.shown = included.path;
    included.includedAt = Place(file.shown, line);
    if (included.path.empty()) {
        std::string why(NotFound);
        const std::string system(platform::SystemCalendarDirectory());
        if (!system.empty()) {
            why = Filled<NotFoundInSystem>(system);
            // No system calendars at all: say where they come from.
            if (!platform::HostPathExists(system.c_str())) {
                why += SystemCalendarsPackageText;
            }
        }
        reading.problem = CannotInclude(included, name, why);
        return false;
    }
    // A device would be read for ever (/dev/zero, /dev/urandom) or stand
    // for no calendar at all; a FIFO is a calendar that another program
    // writes, and is read.
    const platform::FileKind kind = platform::KindOfHostPath(included.path.c_str());
    if (kind == platform::FileKind::CharacterDevice || kind == platform::FileKind::BlockDevice) {
        reading.problem = CannotInclude(included, name, Filled<DeviceIncluded>(toolkit::KindWords(kind)));
        return false;
    }
    platform::FileIdentity identity;
    const uint16_t identified = platform::DescribeHostPath(included.path.c_str(), identity, included.kind);
    if (identified == 0 && !reading.read.insert(identity).second) {
        ++reader.calendar.counts.preprocessorLines;
        Report(reading, file, line, SkippedReadAlready);
        return true;
    }
    if (depth + 1 >= IncludeDepthLimit) {
        reading.problem = CannotInclude(included, name, Filled<NestedTooDeep>(std::to_string(IncludeDepthLimit)));
        return false;
    }
    ++reader.calendar.counts.includedFiles;
    if (identified != 0) {
        reading.problem = CannotRead(included, identified);
        return false;
    }
    if (!ReadFile(reading, included, depth + 1)) return false;
    // Nothing of the included file goes on in the including one.
    EndContinuations(reader);
    reader.inComment = false;
    return true;
}

bool TakeLine(Reading& reading, const SourceFile& file, size_t line, std::string_view text, size_t depth) {
    CalendarReader& reader = reading.reader;
    const std::string_view name = reader.inComment ? std::string_view() : IncludedName(text);
    if (!name.empty()) return Include(reading, file, line, name, depth);
    const std::string_view why = ReadCalendarLine(reader, text);
    // Comments are only counted: a calendar collection holds hundreds.
    if (!why.empty() && why != SkippedComment) Report(reading, file, line, why);
    HandOn(reading, false);
    return true;
}

// Reads one file a block at a time, each line at most CalendarLineLimit
// bytes; a read error anywhere (a directory included) fails the reading.
bool ReadLines(Reading& reading, SourceFile& file, size_t depth) {
    std::vector<char> block(CalendarReadBlock);
    std::string line;
    bool cut = false;
    size_t number = 0;
    const auto takeLine = [&] {
        if (!TakeLine(reading, file, ++number, line, depth)) return false;
        if (cut) ++reading.reader.calendar.counts.cutLines;
        line.clear();
        cut = false;
        return true;
    };
    for (bool last = false; !last;) {
        uint16_t got = 0;
        if (const uint16_t code = NextBlock(file, block.data(), got, last)) {
            reading.problem = CannotRead(file, code);
            return false;
        }
        std::string_view bytes(block.data(), got);
        while (!bytes.empty()) {
            const size_t end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, end);
            const size_t room = CalendarLineLimit - line.size();
            if (piece.size() > room) cut = true;
            line.append(piece.substr(0, room));
            if (end == std::string_view::npos) break;
            bytes.remove_prefix(end + 1);
            if (!takeLine()) return false;
        }
    }
    if (!line.empty() && !takeLine()) return false;
    HandOn(reading, true);
    return true;
}

// Reads one file through, opened for it and closed after it.
bool ReadFile(Reading& reading, SourceFile& file, size_t depth) {
    if (const uint16_t code = OpenSource(file)) {
        reading.problem = CannotRead(file, code);
        return false;
    }
    const bool done = ReadLines(reading, file, depth);
    const uint16_t closed = CloseSource(file);
    if (done && closed != 0) {
        reading.problem = CannotRead(file, closed);
        return false;
    }
    return done;
}

}  // namespace

std::string_view IncludedName(std::string_view line) {
    if (!line.starts_with('#')) return {};
    line.remove_prefix(1);
    const size_t word = line.find_first_not_of(Blanks);
    if (word == std::string_view::npos || line.substr(word, Directive.size()) != Directive) return {};
    line.remove_prefix(word + Directive.size());
    const size_t open = line.find_first_not_of(Blanks);
    if (open == std::string_view::npos) return {};
    const char opening = line[open];
    const char closing = opening == '<' ? '>' : opening == '"' ? '"' : '\0';
    if (closing == '\0') return {};
    // In " <a.b>" open is 1 and close is 5, so the three characters from position 2 are returned,
    // as a view into the caller's line. A missing closing mark or nothing between the marks gives
    // no name, and TakeLine then treats the line as any other "#" line.
    const size_t close = line.find(closing, open + 1);
    if (close == std::string_view::npos || close == open + 1) return {};
    return line.substr(open + 1, close - open - 1);
}

bool ReadCalendarSource(const std::string& name, CalendarReader& reader, const CalendarSink& sink,
                        std::string& problem) {
    Reading reading{reader, sink, {}, problem};
    SourceFile file;
    platform::FileIdentity identity;
    uint16_t code = 0;
    if (name == StandardInputName) {
        file.shown = std::string(StandardInputShown);
        code = platform::OpenStandardInputStream(file.handle);
        if (code == 0) code = platform::IdentifyHandle(file.handle, identity);
    } else {
        file.path = file.shown = name;
        code = platform::DescribeHostPath(name.c_str(), identity, file.kind);
    }
    if (code != 0) {
        problem = CannotRead(file, code);
        static_cast<void>(CloseSource(file));  // the failure named is the first
        return false;
    }
    reading.read.insert(identity);
    return ReadFile(reading, file, 0);
}

std::string CalendarShownName(const std::string& name) {
    return name == StandardInputName ? std::string(StandardInputShown) : name;
}

}  // namespace tqimport
