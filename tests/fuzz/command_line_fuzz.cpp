// Any command tail: the parser never fails, touches no file, and gives the
// options a plain reference of the DOS rules gives, written here apart from
// the parser. The tail is parted at every byte up to the blank into
// parameters of at most 255 characters; each parameter in turn sets what
// each "/letter" in it (either case) names: /A the colour from its third
// character (two at most), /U, /G, /H, /R, /N, /B, /C and /P their switch,
// /S the board name from the parameters after it up to one with a slash
// (without double quotes, a blank after each, added to a name given before,
// then trimmed), /O the output name from the next parameter (without double
// quotes, cut at the first period of its last path component).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "fuzz_support.h"
#include "platform/command_tail.h"

namespace {

constexpr size_t Longest = 255;

struct Model {
    std::string output, board, color = std::string(core::DefaultBodyColor);
    bool events = true, reminders = true, fileBirthdays = true, userBirthdays = false, colorFile = true, noMore = false,
         noBreak = false, separate = false;
};

std::vector<std::string> Split(std::string_view tail) {
    std::vector<std::string> parameters;
    std::string current;
    for (size_t i = 0; i <= tail.size(); ++i) {
        if (i < tail.size() && static_cast<unsigned char>(tail[i]) > ' ') {
            current += tail[i];
            continue;
        }
        if (!current.empty()) parameters.push_back(current.substr(0, Longest));
        current.clear();
    }
    return parameters;
}

bool Has(const std::string& parameter, char letter) {
    for (size_t i = 0; i + 1 < parameter.size(); ++i) {
        if (parameter[i] == '/' && (parameter[i + 1] == letter || parameter[i + 1] == letter + ('a' - 'A'))) {
            return true;
        }
    }
    return false;
}

std::string Unquoted(const std::string& text) {
    std::string plain;
    for (const char c : text) {
        if (c != '"') plain += c;
    }
    return plain;
}

void AppendCapped(std::string& text, const std::string& more) {
    text += more.substr(0, Longest - std::min(Longest, text.size()));
}

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

Model Reference(const std::vector<std::string>& parameters) {
    Model model;
    for (size_t i = 0; i < parameters.size(); ++i) {
        const std::string& p = parameters[i];
        if (Has(p, 'A')) model.color = p.size() > 2 ? p.substr(2, 2) : std::string();
        if (Has(p, 'U')) model.userBirthdays = true;
        if (Has(p, 'G')) model.fileBirthdays = false;
        if (Has(p, 'H')) model.events = false;
        if (Has(p, 'R')) model.reminders = false;
        if (Has(p, 'N')) model.colorFile = false;
        if (Has(p, 'B')) model.noMore = true;
        if (Has(p, 'C')) model.noBreak = true;
        if (Has(p, 'P')) model.separate = true;
        if (Has(p, 'S')) {
            for (size_t j = i + 1; j < parameters.size() && parameters[j].find('/') == std::string::npos; ++j) {
                AppendCapped(model.board, Unquoted(parameters[j]));
                AppendCapped(model.board, " ");
            }
            model.board = Trimmed(model.board);
        }
        if (Has(p, 'O')) {
            const std::string name = i + 1 < parameters.size() ? Unquoted(parameters[i + 1]) : std::string();
            const size_t component = name.find_last_of("\\/:");
            const size_t period = name.find('.', component == std::string::npos ? 0 : component + 1);
            model.output = name.substr(0, period).substr(0, Longest);
        }
    }
    return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runstate::ResetRunState();
    const std::string_view tail(reinterpret_cast<const char*>(data), size);
    platform::SetCommandTail(tail);
    const std::vector<std::string> parameters = Split(tail);
    fuzz::Expect(platform::ParamCount() == static_cast<int>(parameters.size()), "the tail's parameters are counted");
    for (int i = 1; i <= platform::ParamCount(); ++i) {
        fuzz::Expect(platform::ParamStr(i) == parameters[static_cast<size_t>(i - 1)], "each parameter as given");
    }
    const int exitCode = fakedos::ExitCodeOf([] { app::ParseCommandLine(); });
    fuzz::Expect(exitCode == -1, "parsing never ends the run");
    fuzz::Expect(fakedos::Calls().empty(), "parsing touches no file");

    const Model model = Reference(parameters);
    const core::RunOptions& options = core::Options;
    fuzz::Expect(options.OutputName.View() == model.output, "the output name");
    fuzz::Expect(options.BoardName.View() == model.board, "the board name");
    fuzz::Expect(options.BodyColor.View() == model.color, "the colour");
    fuzz::Expect(options.IncludeEvents == model.events && options.IncludeReminders == model.reminders &&
                     options.IncludeFileBirthdays == model.fileBirthdays &&
                     options.IncludeUserBirthdays == model.userBirthdays &&
                     options.WriteColorVariant == model.colorFile && options.SuppressMorePrompt == model.noMore &&
                     options.SuppressBreak == model.noBreak && options.SeparateSections == model.separate,
                 "the switches");
    return 0;
}
