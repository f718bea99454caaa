/*
 * Checks that a Windows command line is turned into the DOS command tail, the text behind the
 * program's name. The first test compares the tail character by character, including its
 * conversion to CP437. The second hands the tail to SetCommandTail and reads the split parameters
 * back.
 */
#include "platform/command_line_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_tail.h"

namespace platform {
namespace {

// The tail is shared state that ParamCount and ParamStr read, so it has to be set before the loop;
// parameters count from 1.
std::vector<std::string> ParametersOf(const std::wstring& commandLine) {
    SetCommandTail(CommandTailFromCommandLine(commandLine));
    std::vector<std::string> parameters;
    for (int n = 1; n <= ParamCount(); ++n) parameters.push_back(ParamStr(n));
    return parameters;
}

// The separator after the name belongs to the tail, so "TQTODAY.EXE /O WELCOME2" gives a tail that
// starts with a blank.
TEST(CommandTailFromCommandLineTest, TakesTheTextAfterTheProgramsNameAsTyped) {
    const struct {
        const char* what;
        std::wstring commandLine;
        std::string tail;
    } cases[] = {
        {"no parameters", L"TQTODAY.EXE", ""},
        {"a plain name", L"TQTODAY.EXE /O WELCOME2", " /O WELCOME2"},
        {"a name in quotes with a blank", L"\"C:\\BBS DIR\\TQTODAY.EXE\" /O W", " /O W"},
        {"a name in quotes straight before a switch", L"\"TQTODAY.EXE\"/O W", "/O W"},
        {"an unclosed quote takes the whole line", L"\"C:\\BBS DIR\\TQTODAY /O W", ""},
        {"quotes, tabs and runs of blanks stay", L"tqtoday  /S \"My\tBoard\" ", "  /S \"My\tBoard\" "},
        {"a tab ends the name", L"tqtoday\t/O W", "\t/O W"},
        {"backslashes stay", L"tqtoday /O ..\\TEXT\\\"W\"", " /O ..\\TEXT\\\"W\""},
        {"Unicode becomes CP437", L"tqtoday M\u00FCller \u2554\u00E9", " M\x81ller \xC9\x82"},
        {"characters CP437 lacks become ?", L"tqtoday 5\u20AC \U0001F600", " 5? ?"},
        {"a lone surrogate becomes ?", L"tqtoday a\xD800z \xDC00", " a?z ?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandTailFromCommandLine(c.commandLine), c.tail) << c.what;
    }
}

TEST(CommandTailFromCommandLineTest, ParametersAreSplitTheDosWay) {
    // Quotes do not hold a parameter together: the quoted board name arrives as two parameters,
    // each keeping its own quote character.
    EXPECT_EQ(ParametersOf(L"TQTODAY.EXE /O welcome2 /S \"Tarnwick's BBS\" /U"),
              (std::vector<std::string>{"/O", "welcome2", "/S", "\"Tarnwick's", "BBS\"", "/U"}));
    EXPECT_EQ(ParametersOf(L"\"C:\\BBS DIR\\TQTODAY.EXE\""), std::vector<std::string>{});
}

}  // namespace
}  // namespace platform
