// Any command tail: the parser fills the options within their capacities and
// never fails.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/command_line.h"
#include "fuzz_support.h"
#include "platform/command_tail.h"

// Checks how the tail is split into parameters, then parses it and checks the options. The options
// are globals that outlive a call, so the reset comes first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runstate::ResetRunState();
    // The view carries its own length, so zero bytes inside the input do not cut it short.
    platform::SetCommandTail(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int i = 1; i <= platform::ParamCount(); ++i) {
        const std::string parameter = platform::ParamStr(i);
        fuzz::Expect(!parameter.empty() && parameter.size() <= platform::MaxParameterLength,
                     "parameters are 1 to 255 characters");
        // Without the cast, bytes from 128 up would be negative where char is signed and would
        // fail the comparison.
        for (char c : parameter) fuzz::Expect(static_cast<unsigned char>(c) > ' ', "no separator in a parameter");
    }
    const int exitCode = fakedos::ExitCodeOf([] { app::ParseCommandLine(); });
    fuzz::Expect(exitCode == -1, "parsing never ends the run");

    const std::string_view board = core::Options.BoardName.View();
    // Emptiness is tested first because front and back need at least one character.
    fuzz::Expect(board.empty() || (board.front() != ' ' && board.back() != ' '), "the board name is trimmed");
    fuzz::Expect(core::Options.BodyColor.Length() <= core::BodyColorCapacity, "the colour holds two characters");
    fuzz::Expect(core::Options.OutputName.View().find('"') == std::string_view::npos,
                 "the output name has no double quotes");
    fuzz::Expect(fakedos::Calls().empty(), "parsing touches no file");
    return 0;
}
