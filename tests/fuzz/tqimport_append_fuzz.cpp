// Any month file, any calendar file: TQIMPORT's reading of the calendar and
// its append must never end the run, must keep the month file's old text as
// it was and add only whole CR LF lines behind it, and a second run of the
// same import must change no byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "tqimport/calendar_file.h"
#include "tqimport/entry_lines.h"
#include "tqimport/month_append.h"

namespace {

constexpr char CtrlZ = 26;
constexpr std::string_view LineEnd = "\r\n";
constexpr char Kinds[] = {'S', 'B', 'R'};

// The number of CR LF lines `rest` consists of, or -1 when it is not only
// such lines.
long WholeLines(std::string_view rest) {
    long lines = 0;
    while (!rest.empty()) {
        const size_t end = rest.find(LineEnd);
        if (end == std::string_view::npos || rest.substr(0, end).find_first_of("\r\n\x1a") != std::string_view::npos) {
            return -1;
        }
        rest.remove_prefix(end + LineEnd.size());
        ++lines;
    }
    return lines;
}

// Whether the text holds an LF that no CR stands right before.
bool HoldsBareLineFeed(std::string_view text) {
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        if (at == 0 || text[at - 1] != '\r') return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    runstate::ResetRunState();
    const char kind = Kinds[data[0] % 3];
    const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t split = std::min<size_t>(input.size(), data[1] * input.size() / 255);
    const std::string old(input.substr(0, split));
    const std::string_view calendarText = input.substr(split);

    const tqimport::Calendar calendar = tqimport::ReadCalendar(calendarText);
    std::vector<std::vector<std::string>> entries;
    tqimport::EntryTally tally;
    for (const tqimport::CalendarEntry& entry : calendar.entries) {
        fuzz::Expect(entry.month >= 1 && entry.month <= 12 && entry.day >= 1 && entry.day <= 31, "a real date");
        if (entry.month == 7) entries.push_back(tqimport::EntryLines(entry, kind, tally));
    }
    if (!old.empty()) fakedos::PutFile("TODAY.JUL", old);

    tqimport::MonthImport first;
    fuzz::Expect(fakedos::ExitCodeOf([&] { first = tqimport::AppendEntries("TODAY.JUL", entries); }) == -1,
                 "an import never ends the run");
    fuzz::Expect(!first.Refused() || std::holds_alternative<tqimport::refusal::CtrlZBeforeEnd>(first.refusal) ||
                     std::holds_alternative<tqimport::refusal::BareLineFeed>(first.refusal),
                 "an import on a sound disk leaves a month alone only for what its text holds");
    fuzz::Expect(!fakedos::ReplacementOpen(), "no new file is left open");
    const std::string once = fakedos::FileBytes("TODAY.JUL");
    const std::string text = old.substr(0, old.find(CtrlZ));
    const bool bareLineFeed = std::holds_alternative<tqimport::refusal::BareLineFeed>(first.refusal);
    fuzz::Expect(bareLineFeed == HoldsBareLineFeed(text),
                 "a month file is left alone exactly when its text holds an LF without CR");
    if (first.added == 0 || first.Refused()) {
        fuzz::Expect(once == old, "a month file with nothing added keeps its bytes");
        fuzz::Expect(first.added == 0, "nothing is added behind a Ctrl-Z before the end or to LF line ends");
    } else {
        fuzz::Expect(once.starts_with(text), "the old text stays as it was");
        std::string_view rest = std::string_view(once).substr(text.size());
        const bool lineOpen = !text.empty() && !text.ends_with('\r') && !text.ends_with(LineEnd);
        if (lineOpen) {
            fuzz::Expect(rest.starts_with(LineEnd), "an unended last line is ended first");
            rest.remove_prefix(LineEnd.size());
        }
        fuzz::Expect(WholeLines(rest) == static_cast<long>(first.added), "only whole CR LF lines are added");
    }

    tqimport::MonthImport second;
    fuzz::Expect(fakedos::ExitCodeOf([&] { second = tqimport::AppendEntries("TODAY.JUL", entries); }) == -1,
                 "a second import never ends the run");
    fuzz::Expect(second.added == 0, "a second run adds nothing");
    fuzz::Expect(fakedos::FileBytes("TODAY.JUL") == once, "a second run changes no byte");
    return 0;
}
