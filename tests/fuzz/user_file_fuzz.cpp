// Any user file of any size: whole records give their birthdays, a partial
// record ends the run with run-time error 100, nothing outside a record is
// read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "runtime/record_file.h"

namespace {

// The number of birthday entries the whole records give.
size_t ReferenceBirthdays(std::string_view bytes, std::string_view key) {
    // Only records that fit whole are counted, so a partial record at the end adds nothing here.
    size_t count = 0;
    for (size_t start = 0; start + sources::UserRecordSize <= bytes.size(); start += sources::UserRecordSize) {
        const std::string_view record = bytes.substr(start, sources::UserRecordSize);
        // The cast to uint8_t matters where char is signed: a length byte of 200 would otherwise
        // turn into a huge size_t.
        const size_t length = static_cast<uint8_t>(record[sources::BirthDateOffset]);
        // The length byte can claim more than there is, so it is capped; substr on the record also
        // stops at the record's end and cannot reach the next one.
        const std::string_view date =
            record.substr(sources::BirthDateOffset + 1, std::min<size_t>(length, sources::UserRecordSize - 106));
        // Characters 1-2 and 4-5 make the key and the third is skipped: "07-04-60" gives "0704". A
        // date of three characters or fewer gives only its first two, which also keeps substr(3,
        // 2) from throwing.
        std::string recordKey(date.substr(0, 2));
        if (date.size() > 3) recordKey += date.substr(3, 2);
        if (recordKey == key) ++count;
    }
    return std::min<size_t>(count, sources::DayListEntries);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    runstate::ResetRunState();
    fuzz::SetDateFrom(data[0], data[1], 0);
    core::Options.IncludeUserBirthdays = true;
    core::Options.BoardName.Assign("Fuzz BBS");
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

    fakedos::PutFile(std::string(sources::UserFileName), std::string(bytes));
    runtime::AssignRecordFile(sources::UserFile, sources::UserFileName, sources::UserRecordSize);
    runtime::ResetRecordFile(sources::UserFile);
    sources::UserFileOpen = runtime::IoResult() == 0;
    fuzz::Expect(sources::UserFileOpen, "the user file opens");

    const int exitCode = fakedos::ExitCodeOf([] { sources::CollectUserBirthdays(); });
    // An empty file leaves remainder 0 and so counts as whole.
    const bool partial = bytes.size() % sources::UserRecordSize != 0;
    fuzz::Expect(exitCode == (partial ? 100 : -1), "a partial record, and only that, ends the run with 100");
    if (partial) {
        fuzz::Expect(fakedos::StandardOutput().rfind("Runtime error 100 at ", 0) == 0, "the run-time error line");
    }
    // This holds after a run-time error too: birthdays from the whole records before the partial
    // one must already be in the list.
    fuzz::Expect(sources::BirthdayList.Count() == ReferenceBirthdays(bytes, sources::TodayKey.View()),
                 "one birthday per matching whole record");
    for (size_t n = 1; n <= sources::BirthdayList.Count(); ++n) {
        fuzz::Expect(sources::BirthdayList.At(n).View().substr(0, 5) == "19XX ", "entries begin with 19XX");
    }
    return 0;
}
