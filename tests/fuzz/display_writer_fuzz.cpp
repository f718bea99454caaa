// Random day lists and options: the plain file holds, line by line, the
// control codes of /B and /C, then each list that has entries under its
// heading and underline (an empty line before all but the first, the /P
// separator between two), each entry as the list holds it; both display
// files carry the same lines, the colour file being the plain one with the
// colour sequences added.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/display_writer.h"

#include "fuzz_support.h"

namespace {

constexpr char Escape = 27;
constexpr std::string_view LineEnd = "\r\n";

struct Heading {
    std::string_view text, underline;
};
constexpr Heading Headings[] = {{"HISTORICAL EVENTS ON THIS DATE!", "*******************************"},
                                {"BIRTHDAYS ON THIS DATE!", "***********************"},
                                {"DAILY REMINDER!", "***************"}};

// The plain file the lists and options make, written out here by hand.
std::string PlainFile(const sources::DayList* const (&lists)[3]) {
    const core::RunOptions& options = core::Options;
    std::string file;
    if (options.SuppressMorePrompt) file += display::NoMoreCode;
    if (options.SuppressBreak) file += display::NoBreakCode;
    if (options.SuppressMorePrompt || options.SuppressBreak) file += LineEnd;
    for (size_t i = 0; i < 3; ++i) {
        if (lists[i]->Count() == 0) continue;
        if (i > 0) file += LineEnd;
        file += std::string(Headings[i].text) + std::string(LineEnd);
        file += std::string(Headings[i].underline) + std::string(LineEnd);
        for (size_t n = 1; n <= lists[i]->Count(); ++n)
            file += std::string(lists[i]->At(n).View()) + std::string(LineEnd);
        if (options.SeparateSections && i + 1 < 3 && lists[i + 1]->Count() > 0) {
            file += display::SeparatorCode;
            file += LineEnd;
        }
    }
    return file;
}

void RemoveAll(std::string& text, const std::string& piece) {
    if (piece.empty()) return;
    for (size_t pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos)) {
        text.erase(pos, piece.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    runstate::ResetRunState();
    core::RunOptions& options = core::Options;
    options.OutputName.Assign("OUT");
    options.WriteColorVariant = (data[0] & 1) == 0;
    options.SuppressMorePrompt = (data[0] & 2) != 0;
    options.SuppressBreak = (data[0] & 4) != 0;
    options.SeparateSections = (data[0] & 8) != 0;
    options.IncludeUserBirthdays = (data[0] & 16) != 0;
    // The colour code: none, one or two characters, never an escape.
    std::string color;
    for (size_t i = 1; i <= (data[0] >> 5) % 3 && i < 3; ++i)
        color.push_back(data[i] == Escape ? 'x' : static_cast<char>(data[i]));
    options.BodyColor.Assign(color);

    // Entries: a byte choosing the list and the length, then the text.
    sources::DayList* lists[] = {&sources::EventList, &sources::BirthdayList, &sources::ReminderList};
    size_t pos = 3;
    while (pos < size) {
        const uint8_t head = data[pos++];
        const size_t length = std::min<size_t>(head >> 2, size - pos);
        std::string text(reinterpret_cast<const char*>(data + pos), length);
        for (char& c : text) {
            if (c == Escape) c = 'x';
        }
        pos += length;
        sources::AddEntry(*lists[head % 3], text);
    }

    const int exitCode = fakedos::ExitCodeOf([] { display::WriteDisplayFiles(); });
    fuzz::Expect(exitCode == -1, "writing to a working disk never ends the run");
    fuzz::Expect(fakedos::FileExists("OUT.BBS"), "the plain file is written");
    fuzz::Expect(fakedos::FileExists("OUT.CLR") == options.WriteColorVariant, "the colour file unless /N");
    fuzz::Expect(fakedos::FileBytes("OUT.BBS") == PlainFile(lists), "the plain file holds the lists' entries");
    if (!options.WriteColorVariant) return 0;

    std::string colour = fakedos::FileBytes("OUT.CLR");
    RemoveAll(colour, "\x1b[37;40;1m");
    RemoveAll(colour, "\x1b[" + color + ";40;1m");
    RemoveAll(colour, "\x1b[00;40m");
    fuzz::Expect(colour == fakedos::FileBytes("OUT.BBS"), "the colour file is the plain one plus colours");
    return 0;
}
