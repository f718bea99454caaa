#include "tqimport/month_append.h"

#include <map>
#include <set>

#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "runtime/io_result.h"
#include "runtime/text_file.h"
#include "sharedfile/dos_calls.h"
#include "sharedfile/shared_driver.h"
#include "sources/day_lists.h"
#include "sources/event_line.h"
#include "toolkit/month_reader.h"

namespace tqimport {
namespace {

// What the file holds already.
struct MonthText {
    std::set<std::string> lines;
    std::map<std::string, size_t> entriesPerDay;  ///< by type letter and key
    bool endsInLineEnd = true;                    ///< or a line must be ended first
    uint64_t textEnd = 0;                         ///< where TQTODAY's reading stops
};

// The list and day a line fills, "S0704"; empty for a line never taken.
std::string DayOf(std::string_view line) {
    uint16_t month;
    uint16_t day;
    if (sources::LineType(line) == sources::NoType || !sources::KeyDate(sources::LineKey(line), month, day)) {
        return {};
    }
    return std::string(line.substr(0, 1 + sources::KeyLength));
}

MonthImport ReadMonthText(std::string_view dosName, MonthText& text) {
    MonthImport result;
    toolkit::MonthFileReader reader;
    const uint16_t opened = toolkit::OpenMonthFile(reader, dosName);
    if (opened == platform::DosFileNotFound) return result;  // the append creates it
    if ((result.error = opened) != 0) return result;
    while (toolkit::NextMonthLine(reader)) {
        const std::string line(reader.line.View());
        const std::string day = DayOf(line);
        if (!day.empty()) ++text.entriesPerDay[day];
        text.lines.insert(line);
    }
    text.endsInLineEnd = reader.lineNumber == 0 || reader.rawLine.endsWithCr;
    const toolkit::RawTail tail = toolkit::FinishMonthFile(reader);
    if ((result.error = reader.error) != 0) return result;
    text.textEnd = reader.rawReader.offset;
    result.ctrlZBeforeEnd = tail.ctrlZ && tail.linesAfter > 0;
    return result;
}

// The lines to write: each entry's lines that the file lacks, as long as its
// day keeps within the list's 50 entries.
std::vector<std::string> NewLines(const std::vector<std::vector<std::string>>& entries, MonthText& text,
                                  MonthImport& result) {
    std::vector<std::string> lines;
    for (const std::vector<std::string>& entry : entries) {
        if (entry.empty()) continue;
        std::vector<std::string> missing;
        for (const std::string& line : entry) {
            if (text.lines.count(line) == 0) missing.push_back(line);
        }
        size_t& onDay = text.entriesPerDay[DayOf(entry.front())];
        if (!missing.empty() && onDay + missing.size() > sources::DayListEntries) {
            ++result.dayFull;
            continue;
        }
        result.present += entry.size() - missing.size();
        onDay += missing.size();
        for (std::string& line : missing) {
            text.lines.insert(line);
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

}  // namespace

MonthImport AppendEntries(std::string_view dosName, const std::vector<std::vector<std::string>>& entries) {
    MonthText text;
    MonthImport result = ReadMonthText(dosName, text);
    if (result.error != 0 || result.ctrlZBeforeEnd) return result;
    const std::vector<std::string> lines = NewLines(entries, text, result);
    if (lines.empty()) return result;

    runtime::TextFileRecord file;
    sharedfile::AssignShared(file, dosName);
    runtime::AppendText(file);
    if ((result.error = runtime::IoResult()) != 0) return result;
    // The driver appends at a Ctrl-Z of the file's last 128 bytes; one that
    // stands further up would hide the new lines.
    if (sharedfile::DosSeek(file.DosHandle, 0, platform::SeekFromCurrent) != static_cast<int64_t>(text.textEnd)) {
        runtime::CloseText(file);
        runtime::DiscardIoResult();
        result.ctrlZBeforeEnd = true;
        return result;
    }
    if (!text.endsInLineEnd) runtime::WriteLineEnd(file);
    for (const std::string& line : lines) {
        runtime::WriteString(file, line);
        runtime::WriteLineEnd(file);
    }
    result.error = runtime::IoResult();
    runtime::CloseText(file);
    const uint16_t closed = runtime::IoResult();
    if (result.error == 0) result.error = closed;
    if (result.error == 0) result.added = lines.size();
    return result;
}

}  // namespace tqimport
