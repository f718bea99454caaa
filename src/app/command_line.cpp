/*
 * Applies each parameter of the command tail to core::Options. ParseCommandLine walks the
 * parameters in order and ExamineParameter tests each one for every switch, so a word already
 * taken as a name is still searched for slashes. /S and /O read ahead to the parameters behind
 * them. SwitchesIn uses the same HasSwitch test but changes no option, so callers can ask what a
 * parameter would set.
 */
#include "app/command_line.h"

#include <array>
#include <string>

#include "core/run_options.h"
#include "platform/command_tail.h"
#include "runtime/console.h"

namespace app {
namespace {

constexpr std::string_view ReadingParametersText = "Reading Parameters!";
constexpr char Slash = '/';
constexpr char DoubleQuote = '"';
constexpr char Blank = ' ';
constexpr char Period = '.';
constexpr size_t BodyColorColumn = 3;

// Switch letters in the order each parameter is examined.
constexpr char ColorSwitch = 'A';
constexpr char UserBirthdaysSwitch = 'U';
constexpr char NoFileBirthdaysSwitch = 'G';
constexpr char NoEventsSwitch = 'H';
constexpr char NoRemindersSwitch = 'R';
constexpr char NoColorSwitch = 'N';
constexpr char NoMoreSwitch = 'B';
constexpr char NoBreakSwitch = 'C';
constexpr char SeparateSwitch = 'P';
constexpr char BoardNameSwitch = 'S';
constexpr char OutputNameSwitch = 'O';
// Keep this table in step with the tests in ExamineParameter: SwitchesIn reports from here, while
// the options are set there.
constexpr std::array<char, 11> SwitchOrder = {
    ColorSwitch,  UserBirthdaysSwitch, NoFileBirthdaysSwitch, NoEventsSwitch,  NoRemindersSwitch, NoColorSwitch,
    NoMoreSwitch, NoBreakSwitch,       SeparateSwitch,        BoardNameSwitch, OutputNameSwitch};

// A slash immediately followed by the letter, in either case.
bool HasSwitch(std::string_view parameter, char letter) {
    const char lower = static_cast<char>(letter - 'A' + 'a');
    // Comparing i + 1 with the size keeps an empty parameter out of the loop; size() - 1 would
    // wrap round.
    for (size_t i = 0; i + 1 < parameter.size(); ++i) {
        if (parameter[i] == Slash && (parameter[i + 1] == letter || parameter[i + 1] == lower)) return true;
    }
    return false;
}

std::string WithoutQuotes(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (c != DoubleQuote) result.push_back(c);
    }
    return result;
}

// Directory separators of a DOS path; the extension belongs to the last
// component only.
bool IsPathSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

// The output name cut before the first period of its last path component, so
// a period in a directory name never moves the display files elsewhere.
std::string WithoutExtension(const std::string& name) {
    size_t componentStart = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsPathSeparator(name[i])) componentStart = i + 1;
    }
    // Starting at the last component, C:\BBS.V2\WELCOME2.BBS loses only .BBS, and A.B.C becomes A.
    const size_t period = name.find(Period, componentStart);
    return period == std::string::npos ? name : name.substr(0, period);
}

// Joins the words behind /S with blanks until a parameter holds a slash anywhere, so a word such
// as AC/DC ends the name too. A later /S adds to what is already gathered, since only
// ParseCommandLine empties the name.
void GatherBoardName(int i) {
    core::Text& boardName = core::Options.BoardName;
    for (int j = i + 1; j <= platform::ParamCount(); ++j) {
        const std::string parameter = platform::ParamStr(j);
        if (parameter.find(Slash) != std::string::npos) break;
        boardName.Append(WithoutQuotes(parameter));
        boardName.Append(Blank);
    }
    boardName = TrimBlanks(boardName.View());
}

void TakeOutputName(int i) {
    const std::string name = WithoutQuotes(platform::ParamStr(i + 1));
    core::Options.OutputName.Assign(WithoutExtension(name));
}

// The tests are independent, so /H/R in one parameter sets two options.
void ExamineParameter(int i) {
    core::RunOptions& options = core::Options;
    const std::string parameter = platform::ParamStr(i);
    if (HasSwitch(parameter, ColorSwitch)) {
        // The colour is cut from a fixed column of the whole parameter, wherever in it the slash
        // was found.
        options.BodyColor.Assign(core::Piece(parameter, BodyColorColumn, core::BodyColorCapacity));
    }
    if (HasSwitch(parameter, UserBirthdaysSwitch)) options.IncludeUserBirthdays = true;
    if (HasSwitch(parameter, NoFileBirthdaysSwitch)) options.IncludeFileBirthdays = false;
    if (HasSwitch(parameter, NoEventsSwitch)) options.IncludeEvents = false;
    if (HasSwitch(parameter, NoRemindersSwitch)) options.IncludeReminders = false;
    if (HasSwitch(parameter, NoColorSwitch)) options.WriteColorVariant = false;
    if (HasSwitch(parameter, NoMoreSwitch)) options.SuppressMorePrompt = true;
    if (HasSwitch(parameter, NoBreakSwitch)) options.SuppressBreak = true;
    if (HasSwitch(parameter, SeparateSwitch)) options.SeparateSections = true;
    if (HasSwitch(parameter, BoardNameSwitch)) GatherBoardName(i);
    if (HasSwitch(parameter, OutputNameSwitch)) TakeOutputName(i);
}

}  // namespace

// /home/sysop/board/WELCOME2 gives "HBS", since the result follows SwitchOrder and not the text; a
// letter found twice is given once.
std::string SwitchesIn(std::string_view parameter) {
    std::string letters;
    for (char letter : SwitchOrder) {
        if (HasSwitch(parameter, letter)) letters.push_back(letter);
    }
    return letters;
}

core::Text TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == Blank) text.remove_prefix(1);
    while (!text.empty() && text.back() == Blank) text.remove_suffix(1);
    core::Text result;
    result.Assign(text);
    return result;
}

// Only the two names are reset here. The other options keep their values until a switch changes
// them, so the defaults must be set before the call.
void ParseCommandLine() {
    runtime::ConsoleWriteLine(ReadingParametersText);
    core::Options.OutputName.Clear();
    core::Options.BoardName.Clear();
    for (int i = 1; i <= platform::ParamCount(); ++i) ExamineParameter(i);
}

}  // namespace app
