// Any month file: TQCHECK's check of it must end with a report, and the
// entries it counts on a day must be those TQTODAY takes on that day, on each
// weekday, read by TQTODAY's own reading of its events file. The days looked
// at are two the input names and the first two days TQCHECK counts entries
// on (which for a file named for a month must lie in that month, TQTODAY
// reading it on no other); each is read by TQTODAY on all seven weekdays.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "sharedfile/shared_driver.h"
#include "sources/event_line.h"
#include "sources/events_file.h"
#include "tqcheck/check_file.h"

namespace {

constexpr size_t Header = 5;
constexpr size_t CountedDaysLooked = 2;
constexpr size_t EventTallies = 0;
constexpr size_t BirthdayTallies = 1;
constexpr size_t ReminderTallies = 2;

struct Day {
    uint16_t month;
    uint16_t day;
    bool operator==(const Day&) const = default;
};

struct TakenCounts {
    size_t events, birthdays, reminders;
};

// TQTODAY's run on one date: the file as that month's events file, read
// into fresh day lists.
TakenCounts TakenByTqToday(const std::string& bytes, Day date, uint8_t dayOfWeek) {
    runstate::ResetRunState();
    core::Options.IncludeEvents = core::Options.IncludeReminders = core::Options.IncludeFileBirthdays = true;
    fakedos::SetDate(static_cast<uint8_t>(date.month), static_cast<uint8_t>(date.day), dayOfWeek);
    sources::TodayKey.Assign(sources::MakeTodayKey());
    const std::string name(sources::MonthFileName());
    fakedos::PutFile(name, bytes);
    sharedfile::AssignShared(sources::EventsFile, name);
    runtime::ResetText(sources::EventsFile);
    fuzz::Expect(runtime::IoResult() == 0, "the events file opens");
    fuzz::Expect(fakedos::ExitCodeOf([] { sources::CollectFileEntries(); }) == -1,
                 "reading an events file never ends the run");
    return {sources::EventList.Count(), sources::BirthdayList.Count(), sources::ReminderList.Count()};
}

size_t Shown(size_t counted) { return std::min(counted, sources::DayListEntries); }

Day DayOf(uint16_t month, uint8_t byte) {
    return {month, static_cast<uint16_t>(byte % sources::DaysInMonth(month) + 1)};
}

// The days to look at: two from the input, then the first ones TQCHECK
// counts an entry on.
std::vector<Day> DaysToLook(const tqcheck::DayCounts& counts, uint16_t fileMonth, const uint8_t* data) {
    std::vector<Day> days;
    for (size_t i = 0; i < 2; ++i) {
        const uint16_t month = fileMonth != 0 ? fileMonth : static_cast<uint16_t>(data[1 + 2 * i] % 12 + 1);
        days.push_back(DayOf(month, data[2 + 2 * i]));
    }
    size_t counted = 0;
    for (uint16_t month = 1; month <= 12 && counted < CountedDaysLooked; ++month) {
        for (uint16_t day = 1; day <= sources::DaysInMonth(month) && counted < CountedDaysLooked; ++day) {
            const bool any = std::any_of(counts.tallies.begin(), counts.tallies.end(), [&](const auto& list) {
                const auto& entries = list[month][day].entries;
                return std::any_of(entries.begin(), entries.end(), [](size_t n) { return n > 0; });
            });
            if (any && std::find(days.begin(), days.end(), Day{month, day}) == days.end()) {
                days.push_back({month, day});
                ++counted;
            }
        }
    }
    return days;
}

void ExpectDay(const std::string& bytes, const tqcheck::FileReport& report, uint16_t fileMonth, Day day) {
    const tqcheck::DayTally& events = report.counts.tallies[EventTallies][day.month][day.day];
    const tqcheck::DayTally& birthdays = report.counts.tallies[BirthdayTallies][day.month][day.day];
    const tqcheck::DayTally& reminders = report.counts.tallies[ReminderTallies][day.month][day.day];
    // A file named for a month is that month's events file only.
    const bool readThatDay = fileMonth == 0 || fileMonth == day.month;
    bool anyTaken = false;
    for (uint8_t weekday = 0; weekday < 7; ++weekday) {
        const TakenCounts taken = readThatDay ? TakenByTqToday(bytes, day, weekday) : TakenCounts{0, 0, 0};
        fuzz::Expect(taken.events == Shown(events.entries[0]), "TQCHECK counts the S entries TQTODAY takes");
        fuzz::Expect(taken.birthdays == Shown(birthdays.entries[0]), "TQCHECK counts the B entries TQTODAY takes");
        fuzz::Expect(taken.reminders == Shown(reminders.entries[0] + reminders.entries[weekday + 1u]),
                     "TQCHECK counts the R entries TQTODAY takes on each weekday");
        anyTaken = anyTaken || taken.events + taken.birthdays + taken.reminders > 0;
    }
    for (const tqcheck::DayTally* tally : {&events, &birthdays}) {
        fuzz::Expect(std::all_of(tally->entries.begin() + 1, tally->entries.end(), [](size_t n) { return n == 0; }),
                     "S and B entries show on every weekday");
        fuzz::Expect(tally->lost.count == tally->entries[0] - Shown(tally->entries[0]),
                     "the S and B lines past the 50th are the ones reported lost");
    }
    const std::vector<uint16_t>& empty = report.summary.daysWithoutEntry;
    if (fileMonth == day.month) {
        fuzz::Expect(anyTaken != (std::find(empty.begin(), empty.end(), day.day) != empty.end()),
                     "a day is reported without entry exactly when TQTODAY takes none on it");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < Header) return 0;
    runstate::ResetRunState();
    // Named for its month, or (a file the sysop names otherwise) for none,
    // when TQCHECK counts the entries of every month.
    const uint16_t month = static_cast<uint16_t>((data[0] >> 1) % 12 + 1);
    const uint16_t fileMonth = (data[0] & 1) != 0 ? month : 0;
    const std::string bytes(reinterpret_cast<const char*>(data + Header), size - Header);
    const std::string name(sources::MonthFileNameOf(month));
    fakedos::PutFile(name, bytes);

    tqcheck::FileReport report;
    fuzz::Expect(fakedos::ExitCodeOf([&] { report = tqcheck::CheckMonthFile(name, fileMonth); }) == -1,
                 "a check never ends the run");
    fuzz::Expect(report.error == 0, "a month file on a sound disk is read");
    for (const Day day : DaysToLook(report.counts, fileMonth, data)) ExpectDay(bytes, report, fileMonth, day);

    // The summary's totals are the entries counted on all days.
    std::array<size_t, tqcheck::ListKinds> counted{};
    for (size_t list = 0; list < tqcheck::ListKinds; ++list) {
        for (const auto& days : report.counts.tallies[list]) {
            for (const tqcheck::DayTally& tally : days) {
                for (const size_t entries : tally.entries) counted[list] += entries;
            }
        }
    }
    fuzz::Expect(report.summary.events == counted[EventTallies] &&
                     report.summary.birthdays == counted[BirthdayTallies] &&
                     report.summary.reminders == counted[ReminderTallies],
                 "the summary counts the entries taken on their days");
    return 0;
}
