/*
 * Reads a month file line by line and turns it into a report of findings and totals. Each line
 * goes first to the quick plain-line test and, if that declines it, to the full check, which may
 * add findings; entries that are taken feed the day tallies. Once the text has ended, the tail
 * behind it is read, the day findings are made from the tallies, and all findings are put in line
 * order.
 */
#include "tqcheck/check_file.h"

#include <algorithm>
#include <array>

#include "sources/event_line.h"
#include "sources/today_key.h"
#include "toolkit/month_reader.h"
#include "tqcheck/day_counts.h"
#include "tqcheck/line_checks.h"
#include "tqcheck/plain_line.h"

namespace tqcheck {
namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

// One more line of its type in the summary.
void CountKind(Summary& summary, char type) {
    summary.events += type == sources::EventType;
    summary.birthdays += type == sources::BirthdayType;
    summary.reminders += type == sources::ReminderType;
}

}  // namespace

// Both slash kinds end a directory part, so "data/today.dec" is compared as "today.dec" and gives
// 12.
uint16_t MonthOfFileName(std::string_view name) {
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    for (uint16_t month = 1; month <= 12; ++month) {
        if (EqualIgnoringCase(name, sources::MonthFileNameOf(month))) return month;
    }
    return 0;
}

namespace {

// Checks the file the reader has open; the report of its open otherwise.
FileReport CheckOpenedFile(toolkit::MonthFileReader& reader, uint16_t opened, uint16_t month) {
    FileReport report;
    report.kind = reader.kind;
    // The kind is set before this return, so a failed open still reports it.
    if ((report.error = opened) != 0) return report;

    DayCounts& counts = report.counts;
    std::array<bool, 32> dayTaken{};
    while (toolkit::NextMonthLine(reader)) {
        // Most lines are plain entries, told quickly; CheckLine looks at the rest.
        TakenLine taken;
        if (!TakePlainLine(reader.line, reader.facts, month, taken))
            taken = CheckLine(reader.line, reader.facts, reader.lineNumber, month, report.findings);
        // A line that gave no entry still counts in the line total, but in no tally.
        if (taken.type == sources::NoType) continue;
        CountKind(report.summary, taken.type);
        CountEntry(counts, taken, reader.lineNumber);
        if (taken.month == month) dayTaken[taken.day] = true;
    }
    const bool lastEndedAtMark = reader.lineNumber > 0 && !reader.facts.endsWithCr;
    const toolkit::MonthTail tail = toolkit::FinishMonthFile(reader);
    // After a read failure the findings are partial and the line total is still 0, so `error` must
    // be tested first.
    if ((report.error = reader.error) != 0) return report;

    if (tail.ctrlZ && tail.linesAfter > 0) {
        // The Ctrl-Z stands in the last line read when it ended that line.
        const size_t line = lastEndedAtMark ? reader.lineNumber : reader.lineNumber + 1;
        report.findings.push_back(Finding{line, message::CtrlZBeforeEnd(tail.linesAfter)});
    }
    for (Finding& finding : DayFindings(counts)) report.findings.push_back(std::move(finding));
    // The sort is stable, so on one line the findings about the line itself stay ahead of the day
    // findings appended after them.
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });

    report.summary.lines = reader.lineNumber;
    report.summary.monthKnown = month != 0;
    for (uint16_t day = 1; day <= sources::DaysInMonth(month); ++day) {
        if (!dayTaken[day]) report.summary.daysWithoutEntry.push_back(day);
    }
    return report;
}

}  // namespace

FileReport CheckMonthFile(std::string_view dosName, uint16_t month) {
    toolkit::MonthFileReader reader;
    const uint16_t opened = toolkit::OpenMonthFile(reader, dosName);
    return CheckOpenedFile(reader, opened, month);
}

FileReport CheckHostMonthFile(const std::string& hostPath, uint16_t month) {
    toolkit::MonthFileReader reader;
    const uint16_t opened = toolkit::OpenHostMonthFile(reader, hostPath);
    return CheckOpenedFile(reader, opened, month);
}

}  // namespace tqcheck
