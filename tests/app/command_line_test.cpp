/*
 * Feeds command tails to ParseCommandLine and compares the options it leaves behind as one value,
 * so that a switch is caught both when it does too little and when it touches something else. The
 * tail goes in through SetCommandTail, the parser writes to the global core::Options, and a copy
 * of those is what the tests compare. Because the options outlive a parse, they are reset before a
 * test and again before each row of the table. The rest checks the progress line on the fake
 * screen and the trimming of blanks.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/screens.h"
#include "core/run_options.h"
#include "platform/command_tail.h"
#include "platform/screen.h"
#include "support/fake_terminal.h"
#include "support/run_state.h"
#include "support/screen_rows.h"

namespace app {
namespace {

// What the parser leaves in the options. The initialisers are the run's
// defaults, written out apart from RunOptions' own, so that a parse of
// nothing checks those.
struct Parsed {
    // The table names just the fields that differ from these values. Designated initialisers must
    // follow the declaration order, so moving a field here breaks rows that set it together with a
    // neighbour.
    std::string output{};
    std::string board{};
    std::string color = "36";
    bool events = true;
    bool reminders = true;
    bool fileBirthdays = true;
    bool userBirthdays = false;
    bool colorVariant = true;
    bool noMore = false;
    bool noBreak = false;
    bool separate = false;

    bool operator==(const Parsed&) const = default;
};

// GoogleTest picks this operator up to print both sides of a failed comparison; without it a
// mismatch would show as raw bytes. The flags print as 0 or 1.
std::ostream& operator<<(std::ostream& out, const Parsed& p) {
    return out << "{output \"" << p.output << "\", board \"" << p.board << "\", color \"" << p.color << "\", events "
               << p.events << ", reminders " << p.reminders << ", fileBirthdays " << p.fileBirthdays
               << ", userBirthdays " << p.userBirthdays << ", colorVariant " << p.colorVariant << ", noMore "
               << p.noMore << ", noBreak " << p.noBreak << ", separate " << p.separate << "}";
}

Parsed ParsedOptions() {
    const core::RunOptions& o = core::Options;
    // Filled by position, so the order must match the fields of Parsed. Two flags exchanged here
    // would still compile and would make the table blame the wrong switch.
    return Parsed{std::string(o.OutputName.View()),
                  std::string(o.BoardName.View()),
                  std::string(o.BodyColor.View()),
                  o.IncludeEvents,
                  o.IncludeReminders,
                  o.IncludeFileBirthdays,
                  o.IncludeUserBirthdays,
                  o.WriteColorVariant,
                  o.SuppressMorePrompt,
                  o.SuppressBreak,
                  o.SeparateSections};
}

using screentest::Padded;
using screentest::RowText;

class CommandLineTest : public ::testing::Test {
protected:
    // The run's defaults, as the run sets them before parsing; the names hold
    // leftovers that the parser must empty.
    void SetUp() override {
        runstate::ResetRunState();
        // Planted after the reset, so a row that expects an empty name passes only if the parser
        // cleared it.
        core::Options.OutputName.Assign("LEFTOVER");
        core::Options.BoardName.Assign("Leftover Board");
    }

    // Does not reset anything: what a test puts into core::Options beforehand is still there when
    // the parser starts.
    Parsed Parse(const std::string& tail) {
        platform::SetCommandTail(tail);
        ParseCommandLine();
        return ParsedOptions();
    }
};

struct ParseCase {
    const char* what;
    std::string tail;
    Parsed expected;
};

// Joins the copies with single blanks and puts none at the ends. Thirty words of nine letters give
// 30 * 9 + 29 = 299 characters, enough to run past the 255 that a board name keeps.
std::string Words(int count, const std::string& word) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? " " : "") + word;
    return text;
}

// The rows pin down that parameters are searched for switches anywhere, not just at their start.
// In "C/A34" the colour is characters 3 and 4 of the whole parameter, "A3", not the text behind
// the switch. In "/S/O X.Y Z" both switches take what follows: /O uses the first parameter and
// cuts it to "X", while /S gathers "X.Y Z" uncut up to the end or the next parameter with a slash.
const std::vector<ParseCase>& ParseCases() {
    static const std::vector<ParseCase> cases = {
        {"no parameters", "", {}},
        {"words without a switch", "WELCOME2 My Board", {}},
        {"lower case switch", "/u", {.userBirthdays = true}},
        {"upper case switch", "/U", {.userBirthdays = true}},
        {"switches written together", "/U/G/H", {.events = false, .fileBirthdays = false, .userBirthdays = true}},
        {"the other switches",
         "/n/b/c/p/r",
         {.reminders = false, .colorVariant = false, .noMore = true, .noBreak = true, .separate = true}},
        {"switch inside a parameter", "abc/rdef", {.reminders = false}},
        {"unknown switch ignored", "/X /O A /S B", {.output = "A", .board = "B"}},
        {"lone slash sets nothing and ends /S", "/S My / Board", {.board = "My"}},
        {"/A alone empties the colour", "/A", {.color = ""}},
        {"/A keeps two characters", "/A123", {.color = "12"}},
        {"/A with three characters", "/A1", {.color = "1"}},
        {"/A takes characters 3-4 of the whole parameter", "C/A34", {.color = "A3"}},
        {"/A parameter examined for the other switches", "/A/U", {.color = "/U", .userBirthdays = true}},
        {"/O last gives no name", "/S Board /O", {.board = "Board"}},
        {"/O glued to the name does not take it", "/OWELCOME2", {}},
        {"/O glued takes the next parameter", "/OWELCOME2 OTHER", {.output = "OTHER"}},
        {"/O cuts the extension", "/O WELCOME2.BBS", {.output = "WELCOME2"}},
        {"/O keeps a directory with periods", "/O \"..\\TEXT\\WELCOME2\"", {.output = "..\\TEXT\\WELCOME2"}},
        {"/O keeps a directory name's period", "/O C:\\BBS.DIR\\WELCOME2", {.output = "C:\\BBS.DIR\\WELCOME2"}},
        {"/O cuts in the last component only", "/O ..\\TEXT\\WELCOME2.BBS", {.output = "..\\TEXT\\WELCOME2"}},
        {"/O after a drive", "/O C:NAME.X", {.output = "C:NAME"}},
        {"/O of an extension only", "/O .BBS", {}},
        {"/O of quotes only", "/O \"\"", {}},
        {"/O removes quotes", "/O \"WEL\"COME\"", {.output = "WELCOME"}},
        {"/O value examined as a switch", "/O /U", {.output = "/U", .userBirthdays = true}},
        {"/O value with a slash component", "/O A/GB.X", {.output = "A/GB", .fileBirthdays = false}},
        {"repeated /O replaces", "/O FIRST /O SECOND", {.output = "SECOND"}},
        {"/S quoted name with blanks", "/S \"My  Board\"", {.board = "My Board"}},
        {"/S words separated by tabs", "/S My\t\tBig \t Board", {.board = "My Big Board"}},
        {"/S last gathers nothing", "/O X /S", {.output = "X"}},
        {"/S followed by a slash parameter", "/S /O X", {.output = "X"}},
        {"/S followed by quotes only", "/S \" \"\"", {}},
        {"/S up to the end", "/S The Board Of Boards", {.board = "The Board Of Boards"}},
        {"/S before /O", "/S A B /O X", {.output = "X", .board = "A B"}},
        {"/O before /S", "/O X /S A B", {.output = "X", .board = "A B"}},
        {"/S and /O in one parameter", "/S/O X.Y Z", {.output = "X", .board = "X.Y Z"}},
        {"two /S append without a blank", "/S A /S B", {.board = "AB"}},
        {"/S text glued to the switch is not the name", "/SFOO Bar", {.board = "Bar"}},
        {"/S name is capped", "/S " + Words(30, "wwwwwwwww"), {.board = Words(30, "wwwwwwwww").substr(0, 255)}},
        {"8-bit characters pass", "/S Caf\x82 /O N\x81", {.output = "N\x81", .board = "Caf\x82"}},
    };
    return cases;
}

TEST_F(CommandLineTest, ParsesEveryCaseOfTheTable) {
    for (const ParseCase& c : ParseCases()) {
        // The fixture does this once for the whole test. No switch moves an option back to its
        // default, so without a reset the "/u" row would leave userBirthdays set for the rows
        // after it.
        SetUp();
        EXPECT_EQ(Parse(c.tail), c.expected) << c.what << ": " << c.tail;
    }
}

TEST_F(CommandLineTest, SwitchesOnlyMoveAwayFromTheDefaults) {
    // A field the run set otherwise stays as it is: no switch moves it back.
    core::Options.IncludeUserBirthdays = true;
    core::Options.IncludeEvents = false;
    // The tail below has no /A, so "31" survives only if the parser leaves the colour alone
    // instead of assigning its default of "36".
    core::Options.BodyColor.Assign("31");

    const Parsed parsed = Parse("/G /O NAME");

    EXPECT_TRUE(parsed.userBirthdays);
    EXPECT_FALSE(parsed.events);
    EXPECT_FALSE(parsed.fileBirthdays);
    EXPECT_EQ(parsed.color, "31");
    EXPECT_EQ(parsed.output, "NAME");
}

TEST_F(CommandLineTest, WritesReadingParametersFirstInTheBannersColours) {
    ShowBanner();
    Parse("/O X /S Board");

    EXPECT_EQ(RowText(10), Padded("Reading Parameters!"));
    // The text is 19 characters long, so the loop covers exactly its cells.
    for (int column = 1; column <= 19; ++column) {
        EXPECT_EQ(platform::CellAt(column, 10).attribute, 0x07) << "column " << column;
    }
    EXPECT_EQ(RowText(11), Padded(""));
    EXPECT_EQ(platform::WhereX(), 1);
    // The line end has moved the cursor on, so whatever the run writes next starts in row 11.
    EXPECT_EQ(platform::WhereY(), 11);
}

TEST_F(CommandLineTest, NoParametersOnlyWritesTheLineAndEmptiesTheNames) {
    EXPECT_EQ(Parse(""), Parsed{});
    // Without the banner the cursor starts at the top of the screen, hence row 1 here and row 10
    // in the test above.
    EXPECT_EQ(RowText(1), Padded("Reading Parameters!"));
}

struct TrimCase {
    std::string text;
    std::string expected;
};

// Just the space character counts as a blank: tabs and 0xFF stay at either end, and blanks between
// words are untouched. The last row has one blank and 300 letters and must give 255 letters;
// cutting to 255 before trimming would leave 254.
TEST(TrimBlanksTest, DropsLeadingAndTrailingBlanksOnly) {
    const TrimCase cases[] = {
        {"", ""},
        {"     ", ""},
        {"Board", "Board"},
        {"  My  Board  ", "My  Board"},
        {"\tBoard ", "\tBoard"},
        {" Board\t", "Board\t"},
        {"\xFF Board \xFF", "\xFF Board \xFF"},
        {" " + std::string(300, 'x'), std::string(255, 'x')},
    };
    for (const TrimCase& c : cases) {
        EXPECT_EQ(TrimBlanks(c.text).View(), c.expected) << "\"" << c.text << "\"";
    }
}

}  // namespace
}  // namespace app
