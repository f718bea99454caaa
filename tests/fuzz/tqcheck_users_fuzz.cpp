// Any user file: TQCHECK's check of it counts its whole records, says when
// it ends within a record, and finds exactly the records whose birth date
// TQTODAY matches on no day of the year, read by TQTODAY's own reading of
// the user file. Each record's name is made "U" and its number, so that
// TQTODAY's entries say which records it took; the days TQTODAY reads the
// file on are those whose key a record's birth date holds, and one the
// input names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "runtime/record_file.h"
#include "sources/event_line.h"
#include "tqcheck/user_checks.h"

namespace {

// No day's list is full: each record is taken on one day at most.
constexpr size_t MostRecords = sources::DayListEntries - 1;
constexpr size_t NameLength = 3;

struct Day {
    uint8_t month, day;
    bool operator<(const Day& other) const { return std::pair(month, day) < std::pair(other.month, other.day); }
};

// Every day of the year and its key as TQTODAY makes it.
const std::vector<std::pair<Day, std::string>>& Keys() {
    static const std::vector<std::pair<Day, std::string>> keys = [] {
        std::vector<std::pair<Day, std::string>> all;
        for (uint8_t month = 1; month <= 12; ++month) {
            for (uint8_t day = 1; day <= sources::DaysInMonth(month); ++day) {
                fakedos::SetDate(month, day, 0);
                all.push_back({{month, day}, sources::MakeTodayKey()});
            }
        }
        return all;
    }();
    return keys;
}

std::string NameOf(size_t record) {
    std::string name = "U" + std::to_string(record / 10) + std::to_string(record % 10);
    return name;
}

// The records (from 1) TQTODAY takes on a day, from its entries' names.
std::set<size_t> TakenByTqToday(const std::string& wholeRecords, Day day) {
    runstate::ResetRunState();
    fakedos::SetDate(day.month, day.day, 0);
    sources::TodayKey.Assign(sources::MakeTodayKey());
    core::Options.IncludeUserBirthdays = true;
    core::Options.BoardName.Assign("B");
    fakedos::PutFile(std::string(sources::UserFileName), wholeRecords);
    runtime::AssignRecordFile(sources::UserFile, sources::UserFileName, sources::UserRecordSize);
    runtime::ResetRecordFile(sources::UserFile);
    sources::UserFileOpen = runtime::IoResult() == 0;
    fuzz::Expect(sources::UserFileOpen, "the user file opens");
    fuzz::Expect(fakedos::ExitCodeOf([] { sources::CollectUserBirthdays(); }) == -1, "whole records never end the run");
    std::set<size_t> taken;
    for (size_t n = 1; n <= sources::BirthdayList.Count(); ++n) {
        const std::string_view entry = sources::BirthdayList.At(n).View();
        const size_t at = entry.find('U');
        fuzz::Expect(at != std::string_view::npos && at + NameLength <= entry.size(), "an entry names its user");
        const std::string_view name = entry.substr(at + 1, NameLength - 1);
        taken.insert(static_cast<size_t>((name[0] - '0') * 10 + (name[1] - '0')));
    }
    return taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::vector<std::pair<Day, std::string>>& keys = Keys();
    runstate::ResetRunState();
    const Day named = keys[(data[0] | data[1] << 8) % keys.size()].first;
    std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    bytes.resize(std::min(bytes.size(), (MostRecords + 1) * sources::UserRecordSize - 1));
    const size_t records = bytes.size() / sources::UserRecordSize;
    for (size_t r = 0; r < records; ++r) {
        const std::string name = NameOf(r + 1);
        bytes[r * sources::UserRecordSize] = static_cast<char>(NameLength);
        bytes.replace(r * sources::UserRecordSize + 1, NameLength, name);
    }
    fakedos::PutFile(std::string(sources::UserFileName), bytes);

    tqcheck::UserFileReport report;
    fuzz::Expect(fakedos::ExitCodeOf([&] { report = tqcheck::CheckUserFile(sources::UserFileName); }) == -1,
                 "a check never ends the run");
    fuzz::Expect(report.error == 0, "a user file on a sound disk is read");
    fuzz::Expect(report.records == records, "every whole record is checked");
    fuzz::Expect(report.endsInRecord == (bytes.size() % sources::UserRecordSize != 0),
                 "a file that ends within a record is said to");
    std::set<size_t> flagged;
    for (const tqcheck::Finding& finding : report.findings) {
        fuzz::Expect(finding.line >= 1 && finding.line <= records && flagged.insert(finding.line).second,
                     "one finding at most for each record");
    }

    // The days some record's birth date names the key of, as TQTODAY's
    // key is characters 1-2 and 4-5 of the date.
    std::set<Day> days{named};
    for (size_t r = 0; r < records; ++r) {
        sources::UserRecord record;
        std::copy_n(bytes.data() + r * sources::UserRecordSize, sources::UserRecordSize, record.bytes);
        const std::string_view date = sources::RecordField(record, sources::BirthDateOffset);
        if (date.size() < 5) continue;
        const std::string key = std::string(date.substr(0, 2)) + std::string(date.substr(3, 2));
        for (const auto& [day, dayKey] : keys) {
            if (dayKey == key) days.insert(day);
        }
    }
    const std::string whole = bytes.substr(0, records * sources::UserRecordSize);
    std::set<size_t> takenSomeDay;
    for (const Day day : days) {
        for (const size_t record : TakenByTqToday(whole, day)) {
            fuzz::Expect(takenSomeDay.insert(record).second, "TQTODAY takes a record on one day at most");
        }
    }
    for (size_t r = 1; r <= records; ++r) {
        fuzz::Expect(flagged.count(r) != takenSomeDay.count(r),
                     "a record is found never to match exactly when TQTODAY takes it on no day");
    }
    return 0;
}
