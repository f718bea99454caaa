/*
 * Checks what the banner, the usage screen, the error halts and the closing screen leave on the
 * text screen, cell by cell. The fixture resets the process-wide run state; a test then calls the
 * screen functions and reads characters, attributes and cursor back through the platform layer.
 * ShowUsage and HaltWithError end the run, so they are called inside fakedos::ExitCodeOf, which
 * hands the exit code back. The order of calls decides the expected rows: the banner leaves the
 * cursor on row 10, and later text starts from there.
 */
#include "app/screens.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "runtime/console.h"
#include "runtime/io_result.h"
#include "runtime/program_end.h"
#include "runtime/record_file.h"
#include "sources/today_key.h"
#include "sources/user_file.h"
#include "support/fake_dos.h"
#include "support/fake_terminal.h"
#include "support/run_state.h"
#include "support/screen_rows.h"

namespace app {
namespace {

// The high digit of an attribute is the background colour and the low digit the text colour, as in
// PC text mode: 0x67 is light gray (7) on brown (6).
constexpr uint8_t LightGrayOnBlack = 0x07;
constexpr uint8_t WhiteOnBlue = 0x1F;
constexpr uint8_t LightGrayOnBlue = 0x17;
constexpr uint8_t LightGrayOnBrown = 0x67;

using screentest::Padded;
using screentest::RowText;

// The ASSERT macros leave only this helper, not the calling test, so a wrong row gives one failure
// instead of one per column, and the test goes on with its other checks.
void ExpectRowBlank(int row) {
    for (int column = 1; column <= platform::ScreenColumns; ++column) {
        const platform::Cell cell = platform::CellAt(column, row);
        ASSERT_EQ(cell.character, ' ') << "column " << column << " row " << row;
        ASSERT_EQ(cell.attribute, LightGrayOnBlack) << "column " << column << " row " << row;
    }
}

// Screen, typed keys, fake DOS and runtime variables are global, so without this reset a test
// would depend on the ones run before it.
class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override { runstate::ResetRunState(); }
};

// --- banner ------------------------------------------------------------------

TEST_F(ScreensTest, BannerBoxFillsColumnsOneToFiftySevenOfRowsOneToEight) {
    ShowBanner();

    // The box is drawn with the double-line characters of the PC character set: two corners and 55
    // bars make the 57 columns.
    const std::string top = "\xC9" + std::string(55, '\xCD') + "\xBB";
    const std::string bottom = "\xC8" + std::string(55, '\xCD') + "\xBC";
    EXPECT_EQ(RowText(1, 1, 57), top);
    EXPECT_EQ(RowText(2, 1, 57), "\xBA  >>>>>>>>>>>>>>  TORVANEX BBS TODAY  <<<<<<<<<<<<<<<  \xBA");
    // The text lengths are odd like the interior, so the blanks divide evenly: 22 + 11 + 22 = 55
    // here and 19 + 17 + 19 = 55 on the next line.
    EXPECT_EQ(RowText(3, 1, 57), "\xBA" + std::string(22, ' ') + "Version 1.3" + std::string(22, ' ') + "\xBA");
    EXPECT_EQ(RowText(4, 1, 57), "\xBA" + std::string(19, ' ') + "Tarnwick Software" + std::string(19, ' ') + "\xBA");
    EXPECT_EQ(RowText(8, 1, 57), bottom);

    // The maker's lines: some text, centred in the 55 interior columns.
    for (int row = 5; row <= 7; ++row) {
        const std::string line = RowText(row, 1, 57);
        EXPECT_EQ(line.front(), '\xBA') << "row " << row;
        EXPECT_EQ(line.back(), '\xBA') << "row " << row;
        const std::string interior = line.substr(1, 55);
        const size_t first = interior.find_first_not_of(' ');
        // This has to come before the subtraction below: for a blank row find_last_not_of gives
        // npos, and the unsigned result would mean nothing.
        ASSERT_NE(first, std::string::npos) << "row " << row << " is empty";
        // Blanks to the right of the text, counted back from the last interior index, 54. A text
        // of even length leaves an odd number of blanks, so the sides may differ by one: 20
        // characters leave 35, split 17 and 18. The comparison below subtracts the smaller count
        // from the larger because size_t would wrap below zero.
        const size_t trailing = 55 - 1 - interior.find_last_not_of(' ');
        EXPECT_LE(first > trailing ? first - trailing : trailing - first, 1u) << "row " << row << ": " << line;
    }

    for (int row = 1; row <= 8; ++row) {
        for (int column = 1; column <= 57; ++column) {
            ASSERT_EQ(platform::CellAt(column, row).attribute, WhiteOnBlue) << "column " << column << " row " << row;
        }
        for (int column = 58; column <= platform::ScreenColumns; ++column) {
            ASSERT_EQ(platform::CellAt(column, row).character, ' ') << "column " << column << " row " << row;
            ASSERT_EQ(platform::CellAt(column, row).attribute, LightGrayOnBlack)
                << "column " << column << " row " << row;
        }
    }
    ExpectRowBlank(9);
    ExpectRowBlank(10);
    // Later tests build on this position: text written next starts on row 10, with row 9 left
    // blank under the box.
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 10);
    EXPECT_EQ(platform::CurrentAttribute(), LightGrayOnBlack);
}

// --- usage screen ------------------------------------------------------------

const std::vector<std::string> UsageLines = {
    "You did NOT execute TQTODAY with command line parameters.  The below command",
    "line parameters are necessary for TQTODAY to run.  Read the manual for a list",
    "of other command line parameters that work with TQTODAY!",
    "",
    "/O FILENAME - The /O FILENAME switch tells TQTODAY.EXE the name of the file",
    "   that you wish to create and must be used or TQTODAY will not run.  Example:",
    "",
    "   C>TQTODAY /O WELCOME2 - This configuration will create a WELCOME2.BBS/.CLR",
    "   in the directory in which TQTODAY.EXE resides.",
    "",
    "/S BULLETIN BOARD NAME - The /S \"BULLETIN BOARD NAME\" switch tells TQTOAY.EXE",
    "   the name of your Bulletin Board and must be used or TQTODAY will not run.",
    "",
    "Press your favorite key to continue... ",
};

// The 14 usage lines start where the banner leaves the cursor, so they end two rows above the
// bottom. Two keys are typed though one is enough, so that the number left over shows how many the
// wait took.
TEST_F(ScreensTest, UsageFillsRowsTenToTwentyThreeAndWaitsBehindThePrompt) {
    ShowBanner();
    platform::FakeTerminalTypeKeys({'x', 'y'});

    // ShowUsage ends the run with code 0; if it simply returned, the result would be -1 and the
    // check would fail.
    EXPECT_EQ(fakedos::ExitCodeOf([] { ShowUsage(); }), 0);

    for (size_t i = 0; i < UsageLines.size(); ++i) {
        const int row = 10 + static_cast<int>(i);
        EXPECT_EQ(RowText(row), Padded(UsageLines[i])) << "row " << row;
        for (int column = 1; column <= platform::ScreenColumns; ++column) {
            ASSERT_EQ(platform::CellAt(column, row).attribute, LightGrayOnBlack) << "column " << column;
        }
    }
    // Nothing scrolled, nothing written after the prompt: the cursor stands
    // behind its trailing blank.
    EXPECT_EQ(RowText(1, 1, 1), "\xC9");
    ExpectRowBlank(24);
    ExpectRowBlank(25);
    // The prompt is 39 characters long with its trailing blank, which puts the cursor in column
    // 40.
    EXPECT_EQ(platform::WhereX(), 40);
    EXPECT_EQ(platform::WhereY(), 23);
    // One key press ended the wait.
    EXPECT_EQ(platform::FakeTerminalPendingKeys(), 1);
    EXPECT_EQ(platform::FakeTerminalBells(), 0);
}

// An extended key arrives as two codes, a zero and then a scan code. A wait that read just one
// would leave the second to be taken for another key press.
TEST_F(ScreensTest, UsageWaitEndsOnAnyKeyWithBothCodesOfAnExtendedKeyConsumed) {
    struct KeyCase {
        const char* what;
        // The codes of one key press, followed by 'n', which stands for the next press.
        std::initializer_list<uint8_t> keys;
    };
    const KeyCase cases[] = {
        {"cursor up", {0, 72, 'n'}},
        {"F1", {0, 59, 'n'}},
        {"Ctrl-C / Ctrl-Break", {3, 'n'}},
        {"Enter", {13, 'n'}},
    };
    for (const KeyCase& c : cases) {
        // SetUp ran only before the first case; without this, the screen and the unread keys would
        // carry over into the next one.
        runstate::ResetRunState();
        platform::FakeTerminalTypeKeys(c.keys);

        EXPECT_EQ(fakedos::ExitCodeOf([] { ShowUsage(); }), 0) << c.what;

        // The next key read gets the key typed after it: nothing of the first
        // press is left over.
        EXPECT_EQ(platform::FakeTerminalPendingKeys(), 1) << c.what;
        // Had only the zero of cursor up been read, two codes would still be pending and this call
        // would give 72.
        EXPECT_EQ(platform::ReadKey(), 'n') << c.what;
        EXPECT_EQ(platform::WhereX(), 40) << c.what;
        // No banner is shown here, so the 14 lines start on row 1 and the prompt stands on row 14.
        EXPECT_EQ(platform::WhereY(), 14) << c.what;
    }
}

TEST_F(ScreensTest, UsageRunsTheExitProcedures) {
    // Static so that the lambda can count in it without a capture. It keeps its value when the
    // test is repeated in one process, hence the separate assignment of zero.
    static int ran;
    ran = 0;
    runtime::ExitProc = [] { ++ran; };

    EXPECT_EQ(fakedos::ExitCodeOf([] { ShowUsage(); }), 0);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(platform::FakeTerminalClosed());
}

// --- error halts -------------------------------------------------------------

struct HaltCase {
    ErrorKind kind;
    // Only the lines peculiar to this kind; the closing "TQTODAY Halting!" is common to the cases
    // and is checked by the test itself.
    std::vector<std::string> lines;
};

TEST_F(ScreensTest, EveryHaltWritesItsLinesTheHaltingLineAndOneBell) {
    const HaltCase cases[] = {
        {NoOutputName,
         {"No output file name given!", "You must give an output file", "name in a command line parameter!",
          "EXAMPLE: C>TQTODAY /O \"WELCOME2\""}},
        {NoBoardName,
         {"Your Bulletin Board name was not given!", "You must give the name of your Bulletin",
          "Board in a command line parameter!", "EXAMPLE: C>TQTODAY /S \"Tarnwick's BBS\""}},
        {NoEventsFile, {"TODAY.MAR not found!", "TODAY.MAR must be in", "the same directory as", "TQTODAY.EXE!"}},
        {NothingSelected, {"There is nothing to write!", "You have everything switched off!"}},
    };
    for (const HaltCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int{c.kind});
        runstate::ResetRunState();
        // The month 3 set here goes with the expected file name TODAY.MAR. The key is built after
        // the date is set, so that the two agree.
        fakedos::SetDate(3, 15, 5);
        sources::TodayKey.Assign(sources::MakeTodayKey());
        ShowBanner();
        runtime::ConsoleWriteLine("Reading Parameters!");

        EXPECT_EQ(fakedos::ExitCodeOf([&] { HaltWithError(c.kind); }), 0);

        // The banner leaves the cursor on row 10 and "Reading Parameters!" takes that row, so the
        // halt's text begins on row 11.
        int row = 11;
        for (const std::string& line : c.lines) {
            EXPECT_EQ(RowText(row), Padded(line)) << "row " << row;
            ++row;
        }
        // The loop leaves row one past the last line of the case. NoEventsFile fills rows 11 to
        // 14, so its halting line is on row 15 and the cursor ends on row 16.
        EXPECT_EQ(RowText(row), Padded("TQTODAY Halting!"));
        for (int column = 1; column <= 16; ++column) {
            ASSERT_EQ(platform::CellAt(column, row).attribute, LightGrayOnBlack);
        }
        ExpectRowBlank(row + 1);
        // The bell showed nothing; the line end came after it.
        EXPECT_EQ(platform::FakeTerminalBells(), 1);
        EXPECT_EQ(platform::WhereX(), 1);
        EXPECT_EQ(platform::WhereY(), row + 1);
        // The close of the never-opened user file failed without a word and
        // without leaving a result behind.
        EXPECT_FALSE(runtime::IoPending());
        EXPECT_TRUE(fakedos::CallsOf(fakedos::CallKind::Close).empty());
    }
}

// Without a terminal a halt's lines and the usage screen's also go to the
// standard error, one line each; with one, only the halt's own line does.
TEST_F(ScreensTest, WithoutATerminalHaltsAndTheUsageScreenAlsoTellTheStandardError) {
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "no terminal");
        runstate::ResetRunState();
        // The order matters: the reset first, then the choice of terminal, then InitScreen, so
        // that the screen starts on the terminal this round is about.
        platform::FakeTerminalReset(terminal);
        platform::InitScreen();
        fakedos::SetDate(3, 15, 5);
        sources::TodayKey.Assign(sources::MakeTodayKey());
        ShowBanner();
        EXPECT_EQ(fakedos::ExitCodeOf([] { HaltWithError(NoEventsFile); }), 0);
        // With or without a terminal, one line names the directory that the
        // month file was looked for in (the fake DOS's current one).
        const std::string where =
            "tqtoday: TODAY.MAR cannot be opened in the current directory, C:\\BBS, which is where the month "
            "files are read from (not the directory that holds the program)\n";
        // The + binds tighter than the conditional, so where is the whole text with a terminal and
        // follows the five halt lines without one. The banner shown before must not appear in
        // either text.
        EXPECT_EQ(fakedos::StandardError(),
                  terminal ? where
                           : "TODAY.MAR not found!\nTODAY.MAR must be in\nthe same directory as\nTQTODAY.EXE!\n"
                             "TQTODAY Halting!\n" +
                                 where);

        runstate::ResetRunState();
        platform::FakeTerminalReset(terminal);
        platform::InitScreen();
        // Without a terminal no key is typed, and ShowUsage must still end the run instead of
        // waiting for one.
        if (terminal) platform::FakeTerminalTypeKeys({'x'});
        EXPECT_EQ(fakedos::ExitCodeOf([] { ShowUsage(); }), 0);
        const std::string& usage = fakedos::StandardError();
        if (terminal) {
            EXPECT_EQ(usage, "");
        } else {
            // With position 0, rfind can match only at the start, so this tests how the text
            // begins.
            EXPECT_EQ(usage.rfind("You did NOT execute TQTODAY with command line parameters.", 0), 0u) << usage;
            // One line end for each of the 14 usage lines, the prompt included, whose trailing
            // blank is dropped here. The two line ends in front of /O come from the empty fourth
            // line.
            EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 14);
            EXPECT_NE(usage.find("\n\n/O FILENAME - "), std::string::npos);
            EXPECT_TRUE(usage.ends_with("\nPress your favorite key to continue...\n")) << usage;
        }
    }
}

TEST_F(ScreensTest, HaltClosesAnOpenUserFile) {
    fakedos::PutFile("TQUSERS.DAT", std::string(315, 'u'));
    runtime::AssignRecordFile(sources::UserFile, "TQUSERS.DAT", 315);
    runtime::ResetRecordFile(sources::UserFile);
    ASSERT_EQ(runtime::IoResult(), 0);
    // Noted while the file is open, to prove below that the one close call was for this file.
    const platform::DosHandle handle = sources::UserFile.handle;

    EXPECT_EQ(fakedos::ExitCodeOf([] { HaltWithError(NothingSelected); }), 0);

    const std::vector<fakedos::DosCall> closes = fakedos::CallsOf(fakedos::CallKind::Close);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].handle, handle);
    EXPECT_EQ(closes[0].result, 0);
    EXPECT_FALSE(sources::UserFile.open);
    EXPECT_FALSE(runtime::IoPending());
}

// --- closing screen ----------------------------------------------------------

// The colours each cell shows after the closing screen: the blue panel, its
// black shadow one row lower and two columns to the right, the brown field
// around them, black elsewhere.
uint8_t ClosingAttributeAt(int column, int row) {
    const bool panel = column >= 5 && column <= 75 && row >= 6 && row <= 21;
    // Moved by two columns and one row, the panel would cover columns 7 to 77 and rows 7 to 22.
    // What stays visible is a strip on its right and a row beneath it, given here as two
    // rectangles that do not overlap.
    const bool shadow =
        (column >= 76 && column <= 77 && row >= 7 && row <= 22) || (column >= 7 && column <= 75 && row == 22);
    const bool field = column >= 3 && column <= 78 && row >= 5 && row <= 23;
    // The field's range includes the panel and the shadow, so the innermost area has to be tested
    // first. Cell (76, 7) lies in shadow and field and gives 0x07; (76, 6) is one row above the
    // shadow and gives 0x67.
    if (panel) return LightGrayOnBlue;
    if (shadow) return LightGrayOnBlack;
    if (field) return LightGrayOnBrown;
    return LightGrayOnBlack;
}

TEST_F(ScreensTest, ClosingScreenPaintsPanelShadowAndFieldOverTheProgressLines) {
    ShowBanner();
    // From row 10 the twenty lines run past the bottom and scroll the screen, so the closing
    // screen is drawn over old text and remains of the box, not over blanks.
    for (int i = 0; i < 20; ++i) runtime::ConsoleWriteLine("Writing Events to WELCOME2.BBS!");
    platform::SetWindow(10, 10, 20, 12);  // a left-over window must not matter

    ShowClosingScreen();

    for (int row = 1; row <= platform::ScreenRows; ++row) {
        for (int column = 1; column <= platform::ScreenColumns; ++column) {
            const platform::Cell cell = platform::CellAt(column, row);
            ASSERT_EQ(cell.attribute, ClosingAttributeAt(column, row)) << "column " << column << " row " << row;
            // Text in the panel is left to the next test. Outside it a blank is required even in
            // the shadow, so no old character may show through.
            const bool insidePanel = ClosingAttributeAt(column, row) == LightGrayOnBlue;
            if (!insidePanel) {
                ASSERT_EQ(cell.character, ' ') << "column " << column << " row " << row;
            }
        }
    }
    // A few sample cells, spelled out.
    EXPECT_EQ(platform::CellAt(5, 6).attribute, 0x17);
    EXPECT_EQ(platform::CellAt(76, 7).attribute, 0x07);
    EXPECT_EQ(platform::CellAt(77, 22).attribute, 0x07);
    EXPECT_EQ(platform::CellAt(7, 22).attribute, 0x07);
    EXPECT_EQ(platform::CellAt(6, 22).attribute, 0x67);
    EXPECT_EQ(platform::CellAt(76, 6).attribute, 0x67);
    EXPECT_EQ(platform::CellAt(3, 5).attribute, 0x67);
    EXPECT_EQ(platform::CellAt(78, 23).attribute, 0x67);
    EXPECT_EQ(platform::CellAt(2, 5).attribute, 0x07);
    EXPECT_EQ(platform::CellAt(79, 23).attribute, 0x07);

    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 24);
    EXPECT_EQ(platform::CurrentAttribute(), LightGrayOnBlack);
    // The whole screen is the window again.
    platform::GotoXY(80, 25);
    EXPECT_EQ(platform::WhereX(), 80);
    EXPECT_EQ(platform::WhereY(), 25);
}

TEST_F(ScreensTest, ClosingScreenTextsStandAtTheirRowsAndColumns) {
    ShowClosingScreen();

    struct Placed {
        int row;
        // Counted from the left edge of the screen, not of the panel.
        int column;
        std::string text;  // empty: the maker's own wording, not fixed here
    };
    const Placed texts[] = {
        {7, 23, "TORVANEX BBS TODAY - Version 1.3"},
        {8, 22, ""},
        {9, 28, "Tarnwick Software"},
        {10, 30, ""},
        {12, 11, "TORVANEX BBS TODAY is a utility to create display files for"},
        {13, 11, ""},
        {14, 11, ""},
        {15, 11, ""},
        {17, 28, "Tarnwick Software"},
        {18, 31, ""},
        {19, 25, ""},
        {20, 7, ""},
    };
    for (const Placed& p : texts) {
        const std::string row = RowText(p.row, 5, 75);
        // The row text begins at column 5, so a text at column 23 starts at index 18. A blank row
        // gives npos and fails the comparison below.
        const size_t start = static_cast<size_t>(p.column - 5);
        EXPECT_EQ(row.find_first_not_of(' '), start) << "row " << p.row << ": " << row;
        if (!p.text.empty()) {
            EXPECT_EQ(row.substr(start, p.text.size()), p.text) << "row " << p.row;
            // Nothing may follow the fixed text: the 32 characters of row 7 run from index 18 to
            // index 49.
            EXPECT_EQ(row.find_last_not_of(' '), start + p.text.size() - 1) << "row " << p.row;
        }
    }
    // These four rows and the twelve above make up the 16 rows of the panel.
    for (int row : {6, 11, 16, 21}) {
        EXPECT_EQ(RowText(row, 5, 75), std::string(71, ' ')) << "row " << row;
    }
}

}  // namespace
}  // namespace app
