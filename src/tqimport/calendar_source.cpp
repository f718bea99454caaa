/*
 * Reads a calendar file and the files it includes, passing entries and skipped lines to the
 * caller's sink as it goes. ReadFile cuts the bytes into lines, TakeLine sends each to Include or
 * ReadCalendarLine, and Include calls ReadFile again for the named file, all sharing one Reading.
 * The first failure sets problem and returns false through every level, so the reading stops
 * there; entries already handed on stay with the sink.
 */
#include "tqimport/calendar_source.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <vector>

#include "toolkit/dos_error_text.h"

namespace tqimport {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view Directive = "include";
constexpr std::string_view Blanks = " \t";
constexpr std::string_view ReadErrorText = "read error";

// One calendar's reading: where its entries and reports go, and the files
// read so far (each by its full path).
struct Reading {
    CalendarReader& reader;
    const CalendarSink& sink;
    std::set<fs::path> read;
    std::string& problem;
};

// Why a read failed, in the words of the tools' other errors.
std::string ErrorText() {
    if (errno == 0) return std::string(ReadErrorText);
    return toolkit::HostErrorText(std::error_code(errno, std::generic_category()), toolkit::HostDirection::Reading);
}

std::string Place(const fs::path& file, size_t line) { return file.string() + ":" + std::to_string(line); }

// The same file under any of its names.
fs::path FullPath(const fs::path& file) {
    std::error_code failure;
    fs::path full = fs::weakly_canonical(file, failure);
    if (failure) full = fs::absolute(file, failure);
    return failure ? file : full;
}

// The file an include names: beside the including file, else in the system's
// calendar directory; nothing when neither has it.
fs::path FindIncluded(const fs::path& including, std::string_view name) {
    const fs::path named{std::string(name)};
    std::vector<fs::path> candidates;
    if (named.is_absolute()) {
        candidates.push_back(named);
    } else {
        candidates.push_back(including.parent_path() / named);
        if (!SystemCalendarDirectory.empty()) candidates.push_back(fs::path(SystemCalendarDirectory) / named);
    }
    // The first candidate that exists wins, so a file beside the including one hides one of the
    // same name in the system directory. A test that fails counts as not found.
    for (const fs::path& candidate : candidates) {
        std::error_code failure;
        if (fs::exists(candidate, failure)) return candidate;
    }
    return {};
}

void HandOn(Reading& reading, bool atEnd) {
    // With atEnd false the last entry stays in the reader, so the report of a skipped line can
    // reach the sink before the entry above it does. sink.take is called untested, while
    // sink.skipped may be left unset.
    for (const CalendarEntry& entry : TakeFinishedEntries(reading.reader, atEnd)) reading.sink.take(entry);
}

void Report(const Reading& reading, const fs::path& file, size_t line, std::string_view why) {
    if (reading.sink.skipped) reading.sink.skipped(file.string(), line, why);
}

bool ReadFile(Reading& reading, const fs::path& file, size_t depth);

// An include directive: the entry above it is complete, and the named file is
// read in its place unless it has been read already.
bool Include(Reading& reading, const fs::path& file, size_t line, std::string_view name, size_t depth) {
    CalendarReader& reader = reading.reader;
    // Handing on everything empties the reader's list; EndContinuations then keeps a tab line at
    // the top of the included file from being added to an entry that is gone.
    HandOn(reading, true);
    EndContinuations(reader);
    const fs::path included = FindIncluded(file, name);
    if (included.empty()) {
        std::string places = "beside it";
        if (!SystemCalendarDirectory.empty()) places += " or in " + std::string(SystemCalendarDirectory);
        reading.problem = Place(file, line) + ": cannot include " + std::string(name) + " (not found " + places + ")";
        return false;
    }
    // The path is entered before the file is read, so a file that includes itself, or two that
    // include each other, meet a path already in the set and are passed over.
    if (!reading.read.insert(FullPath(included)).second) {
        ++reader.calendar.counts.preprocessorLines;
        Report(reading, file, line, SkippedReadAlready);
        return true;
    }
    // The first file has depth 0, so a limit of 3 would allow depths 0, 1 and 2 and refuse a
    // fourth file in the chain.
    if (depth + 1 >= IncludeDepthLimit) {
        reading.problem = Place(file, line) + ": cannot include " + std::string(name) + " (includes nest deeper than " +
                          std::to_string(IncludeDepthLimit) + " files)";
        return false;
    }
    ++reader.calendar.counts.includedFiles;
    if (!ReadFile(reading, included, depth + 1)) return false;
    // Nothing of the included file goes on in the including one.
    EndContinuations(reader);
    // A comment left open at the end of the included file would otherwise swallow the lines that
    // follow the include.
    reader.inComment = false;
    return true;
}

bool TakeLine(Reading& reading, const fs::path& file, size_t line, std::string_view text, size_t depth) {
    CalendarReader& reader = reading.reader;
    const std::string_view name = reader.inComment ? std::string_view() : IncludedName(text);
    if (!name.empty()) return Include(reading, file, line, name, depth);
    const std::string_view why = ReadCalendarLine(reader, text);
    if (!why.empty()) Report(reading, file, line, why);
    HandOn(reading, false);
    return true;
}

// Reads one file a block at a time, each line at most CalendarLineLimit
// bytes; a read error anywhere (a directory included) fails the reading.
bool ReadFile(Reading& reading, const fs::path& file, size_t depth) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        reading.problem = file.string() + ": cannot read (" + ErrorText() + ")";
        return false;
    }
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
    // The last block is usually short: read then fails but gcount is above zero, so its bytes are
    // still taken, and the next read yields none and ends the loop.
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
        std::string_view bytes(block.data(), static_cast<size_t>(in.gcount()));
        while (!bytes.empty()) {
            const size_t end = bytes.find('\n');
            const std::string_view piece = bytes.substr(0, end);
            // line never exceeds the limit, so room cannot wrap below zero. With 16380 bytes held
            // and a piece of 10, room is 4: four bytes are kept and cut is set.
            const size_t room = CalendarLineLimit - line.size();
            if (piece.size() > room) cut = true;
            line.append(piece.substr(0, room));
            // No newline is left in this block, so the piece waits in line and the next block goes
            // on with it.
            if (end == std::string_view::npos) break;
            bytes.remove_prefix(end + 1);
            if (!takeLine()) return false;
        }
    }
    if (in.bad()) {
        reading.problem = file.string() + ": cannot read (" + ErrorText() + ")";
        return false;
    }
    if (!line.empty() && !takeLine()) return false;
    HandOn(reading, true);
    return true;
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
    const fs::path file{name};
    // Entered first, so that an include leading back to the starting file is passed over.
    reading.read.insert(FullPath(file));
    return ReadFile(reading, file, 0);
}

}  // namespace tqimport
