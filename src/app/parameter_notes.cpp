/*
 * Sorts the parameters into notes by following the parser's own rules, then words the notes as
 * one-line messages. NoteParameters works on the list from CommandParameters and leaves the
 * options alone; SwitchesIn tells it what the parser would have set. WriteParameterNotes prints
 * the unknown switches and the output paths. The parameters that merely look like switches are
 * left to NotSwitchesLine, whose caller supplies the reason for the message.
 */
#include "app/parameter_notes.h"

#include "app/command_line.h"
#include "app/run_sequence.h"
#include "platform/command_tail.h"
#include "platform/dos_services.h"
#include "platform/one_line_text.h"

namespace app {
namespace {

constexpr char Slash = '/';
constexpr char Backslash = '\\';
constexpr char Dash = '-';
constexpr std::string_view SubjectSeparator = ": ";
constexpr std::string_view ListComma = ", ";
constexpr std::string_view ListAnd = " and ";

constexpr std::string_view UnknownOne = " is no switch of TQTODAY, so it was ignored";
constexpr std::string_view UnknownMany = " are no switches of TQTODAY, so they were ignored";

constexpr std::string_view OutputNameAt = "the output name ";
constexpr std::string_view AlsoSetOne = " also set the switch ";
constexpr std::string_view AlsoSetMany = " also set the switches ";
constexpr std::string_view PathWhy =
    ", as TQTODAY takes every slash followed by a letter for a switch; write the name with backslashes, ";
constexpr std::string_view PathOr = ", or run tqtoday in the board's directory and give /O ";

constexpr std::string_view LooksLikeOne = " looks like a switch but is none";
constexpr std::string_view LooksLikeMany = " look like switches but are none";
constexpr std::string_view SwitchesStart =
    "; TQTODAY's switches start with \"/\", as in /O WELCOME2 /S Tarnwick's BBS (man tqtoday lists them)";

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "/0" and "//x" have the form; a lone "/", "//" and a slash at the end do not.
bool HasSlashSwitchForm(std::string_view parameter) {
    for (size_t i = 0; i + 1 < parameter.size(); ++i) {
        if (parameter[i] == Slash && parameter[i + 1] != Slash) return true;
    }
    return false;
}

// A single "-" is no switch form, but "-O" and "--help" are.
bool LooksLikeSwitch(std::string_view parameter) {
    return (parameter.size() > 1 && parameter.front() == Dash) || HasSlashSwitchForm(parameter);
}

// "A", "A and B", "A, B and C": the names escaped.
std::string Listed(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // With three names, the second gets a comma before it and the third gets " and ".
        if (i > 0) text += i + 1 == names.size() ? ListAnd : ListComma;
        text += platform::EscapedDosNameForOneLine(names[i]);
    }
    return text;
}

std::string Line(std::string_view text) {
    return std::string(ProgramName) + std::string(SubjectSeparator) + std::string(text);
}

// The name's last component, which the board's directory holds.
std::string_view LastComponent(std::string_view name) {
    const size_t separator = name.find_last_of("/\\:");
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

}  // namespace

// The first loop marks which parameters the parser reads as names, and the second skips or treats
// those apart. The marks must match GatherBoardName and TakeOutputName in command_line.cpp, or
// words of a name would be reported as switches.
ParameterNotes NoteParameters(const std::vector<std::string>& parameters) {
    const size_t count = parameters.size();
    std::vector<bool> outputName(count, false);
    std::vector<bool> boardWord(count, false);
    for (size_t i = 0; i < count; ++i) {
        const std::string switches = SwitchesIn(parameters[i]);
        if (switches.find('O') != std::string::npos && i + 1 < count) outputName[i + 1] = true;
        if (switches.find('S') == std::string::npos) continue;
        // Stops at any slash, as the parser does, even one that sets no switch.
        for (size_t j = i + 1; j < count && parameters[j].find(Slash) == std::string::npos; ++j) boardWord[j] = true;
    }
    ParameterNotes notes;
    for (size_t i = 0; i < count; ++i) {
        const std::string& parameter = parameters[i];
        const std::string switches = SwitchesIn(parameter);
        // Tested before the board words, so a parameter claimed by both /O and /S counts as an
        // output name. It is noted only if its slashes set switches, and is never listed as
        // unknown or as a lookalike.
        if (outputName[i]) {
            if (parameter.find(Slash) != std::string::npos && !switches.empty()) {
                notes.outputPaths.push_back({parameter, switches});
            }
            continue;
        }
        // A board word holds no slash, but it may begin with a dash, as in -=Owl=-, and would
        // otherwise be listed as a lookalike.
        if (boardWord[i]) continue;
        for (size_t k = 0; k + 1 < parameter.size(); ++k) {
            const char c = parameter[k + 1];
            if (parameter[k] != Slash || !IsLetter(c)) continue;
            // Asks about this one slash and letter, so "/Y/H" still notes /Y although the whole
            // parameter sets H. The braces matter: parentheses would build a string of 47 copies
            // of the letter, '/' being 47.
            if (SwitchesIn(std::string{Slash, c}).empty()) notes.unknownSwitches.push_back({Slash, c});
        }
        // A lone "/Y" lands in both lists, while "/0" lands only here because 0 is no letter.
        if (switches.empty() && LooksLikeSwitch(parameter)) notes.notSwitches.push_back(parameter);
    }
    return notes;
}

std::vector<std::string> CommandParameters() {
    std::vector<std::string> parameters;
    for (int i = 1; i <= platform::ParamCount(); ++i) parameters.push_back(platform::ParamStr(i));
    return parameters;
}

// Repeats are kept and counted, so /Y given twice reads "/Y and /Y are no switches".
std::string UnknownSwitchesLine(const ParameterNotes& notes) {
    if (notes.unknownSwitches.empty()) return {};
    return Line(Listed(notes.unknownSwitches) +
                std::string(notes.unknownSwitches.size() == 1 ? UnknownOne : UnknownMany));
}

// For /home/sysop/WELCOME2 the switches are "HS": the line names /H and /S, then offers
// \home\sysop\WELCOME2 or plain WELCOME2. The switches must not be empty, which NoteParameters
// ensures.
std::string OutputPathLine(const OutputPathNote& path) {
    std::vector<std::string> switches;
    for (char letter : path.switches) switches.push_back({Slash, letter});
    // Changed in a copy, because the line also quotes the name as it was given.
    std::string withBackslashes = path.name;
    for (char& c : withBackslashes) {
        if (c == Slash) c = Backslash;
    }
    return Line(std::string(OutputNameAt) + platform::EscapedDosNameForOneLine(path.name) +
                std::string(switches.size() == 1 ? AlsoSetOne : AlsoSetMany) + Listed(switches) + std::string(PathWhy) +
                platform::EscapedDosNameForOneLine(withBackslashes) + std::string(PathOr) +
                platform::EscapedDosNameForOneLine(LastComponent(path.name)));
}

std::string NotSwitchesLine(std::string_view missing, const ParameterNotes& notes) {
    if (notes.notSwitches.empty()) return {};
    return Line(std::string(missing) + std::string(SubjectSeparator) + Listed(notes.notSwitches) +
                std::string(notes.notSwitches.size() == 1 ? LooksLikeOne : LooksLikeMany) + std::string(SwitchesStart));
}

void WriteParameterNotes(const ParameterNotes& notes) {
    // An empty line means there is nothing to report and must not be written.
    if (const std::string line = UnknownSwitchesLine(notes); !line.empty()) platform::WriteStandardErrorLine(line);
    for (const OutputPathNote& path : notes.outputPaths) platform::WriteStandardErrorLine(OutputPathLine(path));
}

}  // namespace app
