// Random day lists and options: both display files carry the same lines, the
// colour file being the plain one with the colour sequences added.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"

namespace {

constexpr char Escape = 27;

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
    if (!options.WriteColorVariant) return 0;

    std::string colour = fakedos::FileBytes("OUT.CLR");
    RemoveAll(colour, "\x1b[37;40;1m");
    RemoveAll(colour, "\x1b[" + color + ";40;1m");
    RemoveAll(colour, "\x1b[00;40m");
    fuzz::Expect(colour == fakedos::FileBytes("OUT.BBS"), "the colour file is the plain one plus colours");
    return 0;
}
