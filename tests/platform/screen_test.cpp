/*
 * Drives the screen functions and looks at both sides of them: the cell buffer they keep and what
 * a fake terminal was told to show. GotoXY, WhereX and WhereY count from 1 within the current
 * window, while CellAt, RowText and the fake's cursor count from 1 on the whole screen, so many
 * checks convert between the two. Window, colours, cursor and buffer are state shared by all the
 * calls, which is why each test starts from a reset fake and a fresh InitScreen.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/fake_terminal.h"
#include "support/screen_rows.h"

namespace platform {
namespace {

using namespace std::string_literals;

class ScreenTest : public ::testing::Test {
protected:
    // The fake is reset before InitScreen, so the clear that InitScreen sends is already counted:
    // a test starts with one clear, not none.
    void SetUp() override {
        FakeTerminalReset();
        InitScreen();
    }
};

using screentest::RowText;

// Every cell the terminal was told to show matches the buffer.
void ExpectTerminalMirrorsScreen() {
    for (int row = 1; row <= ScreenRows; ++row) {
        for (int column = 1; column <= ScreenColumns; ++column) {
            const Cell kept = CellAt(column, row);
            const Cell shown = FakeTerminalCellAt(column, row);
            // A failed ASSERT leaves only this helper, at the first differing cell; the calling
            // test goes on.
            ASSERT_EQ(kept.character, shown.character) << "column " << column << " row " << row;
            ASSERT_EQ(kept.attribute, shown.attribute) << "column " << column << " row " << row;
        }
    }
}

// Takes whole-screen coordinates. With a window whose top left is 10,5, the window position 1,2 is
// expected here as 10,6.
void ExpectFakeCursor(int column, int row) {
    EXPECT_EQ(FakeTerminalCursor().column, column);
    EXPECT_EQ(FakeTerminalCursor().row, row);
}

TEST_F(ScreenTest, InitResetsScreenWindowColoursAndCursor) {
    SetWindow(10, 10, 20, 20);
    SetTextColor(ColorWhite);
    SetTextBackground(ColorBlue);
    WriteText("dirty");
    // A second reset sets the count of clears back to 0, so the 1 expected below can only come
    // from the InitScreen under test.
    FakeTerminalReset();

    InitScreen();

    EXPECT_EQ(CurrentAttribute(), 0x07);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
    EXPECT_EQ(FakeTerminalClears(), 1);
    ExpectFakeCursor(1, 1);
    for (int row = 1; row <= ScreenRows; ++row) {
        for (int column = 1; column <= ScreenColumns; ++column) {
            ASSERT_EQ(CellAt(column, row).character, ' ');
            ASSERT_EQ(CellAt(column, row).attribute, 0x07);
        }
    }
    // The window is the whole screen again.
    GotoXY(80, 25);
    // A position outside the window is ignored, so the cursor could not have reached 80,25 had the
    // window 10,10 to 20,20 still been in force.
    EXPECT_EQ(WhereX(), 80);
    EXPECT_EQ(WhereY(), 25);
}

TEST_F(ScreenTest, SettingOneColourKeepsTheOther) {
    struct Step {
        bool foreground;
        uint8_t colour;
        uint8_t attribute;
    };
    // The steps build on each other, starting from 0x07. The background is the high digit and the
    // foreground the low one: colour 14 gives 0x0E, then background 1 gives 0x1E, then foreground
    // 2 gives 0x12.
    const Step steps[] = {
        {true, 14, 0x0E}, {false, 1, 0x1E}, {true, 2, 0x12}, {false, 7, 0x72},
        {true, 15, 0x7F}, {false, 0, 0x0F}, {true, 0, 0x00},
    };
    for (const Step& s : steps) {
        if (s.foreground)
            SetTextColor(s.colour);
        else
            SetTextBackground(s.colour);
        EXPECT_EQ(CurrentAttribute(), s.attribute) << (s.foreground ? "foreground " : "background ") << int(s.colour);
    }
}

TEST_F(ScreenTest, WritesAtCursorInCurrentColoursAndMovesRight) {
    SetTextColor(ColorWhite);
    SetTextBackground(ColorBlue);
    GotoXY(5, 3);
    WriteText("Hi");
    SetTextColor(ColorBrown);
    WriteText("!");

    // One column more is read on each side of the text, so a character written too far left or
    // right would show.
    EXPECT_EQ(RowText(3, 4, 8), " Hi! ");
    EXPECT_EQ(CellAt(5, 3).attribute, 0x1F);
    EXPECT_EQ(CellAt(6, 3).attribute, 0x1F);
    // Brown is 6 and the background is still blue, 1, hence 0x16. The two cells before it keep
    // 0x1F, as a colour change touches only later writes.
    EXPECT_EQ(CellAt(7, 3).attribute, 0x16);
    EXPECT_EQ(CellAt(4, 3).attribute, 0x07);
    EXPECT_EQ(WhereX(), 8);
    EXPECT_EQ(WhereY(), 3);
    ExpectFakeCursor(8, 3);
    ExpectTerminalMirrorsScreen();
}

TEST_F(ScreenTest, ControlCharacters) {
    struct Case {
        std::string text;
        std::string row1;
        std::string row2;
        int x;
        int y;
    };
    // Backspace moves without erasing: after abc the cursor is in column 4, two backspaces bring
    // it to 2, X replaces the b and the c stays, leaving the cursor in column 3.
    const Case cases[] = {
        {"abc\rX", "Xbc  ", "     ", 2, 1},
        {"ab\ncd", "ab   ", "  cd ", 5, 2},  // LF keeps the column
        {"ab\r\ncd", "ab   ", "cd   ", 3, 2},
        {"\bA", "A    ", "     ", 2, 1},  // no move left of column 1
        {"abc\b\bX", "aXc  ", "     ", 3, 1},
        // Other control codes are glyphs like any character.
        {"\x01\x1b"s + '\0' + "\x09\x0c", "\x01\x1b"s + '\0' + "\x09\x0c", "     ", 6, 1},
    };
    for (const Case& c : cases) {
        // Each case needs a blank screen and the cursor at 1,1, or the rows and positions of the
        // case before would leak into it.
        InitScreen();
        WriteText(c.text);
        EXPECT_EQ(RowText(1, 1, 5), c.row1) << c.text;
        EXPECT_EQ(RowText(2, 1, 5), c.row2) << c.text;
        EXPECT_EQ(WhereX(), c.x) << c.text;
        EXPECT_EQ(WhereY(), c.y) << c.text;
    }
    ExpectTerminalMirrorsScreen();
}

TEST_F(ScreenTest, WriteLineEndGoesToStartOfNextRow) {
    // Column 7 tells a full line end from a bare line feed, which would leave the cursor in column
    // 7 of row 3.
    GotoXY(7, 2);
    WriteLineEnd();
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 3);
}

TEST_F(ScreenTest, BellRingsWithoutCellOrCursorMove) {
    GotoXY(4, 2);
    WriteText("\a");
    EXPECT_EQ(FakeTerminalBells(), 1);
    EXPECT_EQ(WhereX(), 4);
    EXPECT_EQ(RowText(2, 1, 80), std::string(80, ' '));

    // A bell in the middle of a text must not split it: a goes to column 4, b to column 5, and the
    // cursor ends in column 6.
    WriteText("a\ab");
    EXPECT_EQ(FakeTerminalBells(), 2);
    EXPECT_EQ(RowText(2, 4, 6), "ab ");
    EXPECT_EQ(WhereX(), 6);
}

TEST_F(ScreenTest, WrapsAtWindowRightEdge) {
    // Five columns by four rows, so the fifth character of abcde fills the row exactly.
    SetWindow(10, 5, 14, 8);
    WriteText("abcde");
    // Writing the last column moves on to the next row at once.
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 2);
    // Column 1 of the window is screen column 10, and its row 2 is screen row 5 + 2 - 1 = 6.
    ExpectFakeCursor(10, 6);

    WriteText("fg");
    EXPECT_EQ(RowText(5, 9, 15), " abcde ");
    EXPECT_EQ(RowText(6, 9, 15), " fg    ");
    EXPECT_EQ(WhereX(), 3);
    EXPECT_EQ(WhereY(), 2);
    ExpectFakeCursor(12, 6);
    ExpectTerminalMirrorsScreen();
}

TEST_F(ScreenTest, ScrollsOnlyTheWindow) {
    // Marks on every side of the window (columns 10-14, rows 5-8).
    for (int row = 4; row <= 9; ++row) {
        GotoXY(9, row);
        WriteText("L");
        GotoXY(15, row);
        WriteText("R");
    }
    GotoXY(10, 4);
    WriteText("ttttt");
    GotoXY(10, 9);
    WriteText("bbbbb");

    SetWindow(10, 5, 14, 8);
    SetTextBackground(ColorBlue);  // attribute 0x17
    // Nineteen characters fill three rows of five and four columns of the last row. That is one
    // short of the wrap, so nothing has scrolled yet.
    WriteText("1111122222333334444");
    SetTextBackground(ColorBrown);  // attribute 0x67
    WriteText("4");                 // wraps at the last row: scrolls
    WriteText("55");

    EXPECT_EQ(RowText(4, 9, 15), "LtttttR");
    EXPECT_EQ(RowText(5, 9, 15), "L22222R");
    EXPECT_EQ(RowText(6, 9, 15), "L33333R");
    EXPECT_EQ(RowText(7, 9, 15), "L44444R");
    EXPECT_EQ(RowText(8, 9, 15), "L55   R");
    EXPECT_EQ(RowText(9, 9, 15), "LbbbbbR");
    EXPECT_EQ(CellAt(13, 7).attribute, 0x17);  // moved with its character
    EXPECT_EQ(CellAt(14, 7).attribute, 0x67);
    // The row that the scroll brings in is blanked in the current colours, so columns 12 to 14,
    // which no character reached, have 0x67 as well.
    for (int column = 10; column <= 14; ++column) {
        EXPECT_EQ(CellAt(column, 8).attribute, 0x67) << column;
    }
    EXPECT_EQ(CellAt(9, 8).attribute, 0x07);
    EXPECT_EQ(WhereX(), 3);
    EXPECT_EQ(WhereY(), 4);
    ExpectTerminalMirrorsScreen();
}

TEST_F(ScreenTest, LineFeedOnLastRowScrollsWholeScreen) {
    WriteText("top");
    GotoXY(1, 25);
    // The line feed finds no row below 25, so the screen moves up instead: end goes to row 24 and
    // the cursor stays in row 25, still in column 4.
    WriteText("end\n");
    EXPECT_EQ(RowText(24, 1, 4), "end ");
    EXPECT_EQ(RowText(25, 1, 80), std::string(80, ' '));
    EXPECT_EQ(RowText(1, 1, 4), "    ");  // "top" scrolled off
    EXPECT_EQ(WhereX(), 4);
    EXPECT_EQ(WhereY(), 25);
    ExpectTerminalMirrorsScreen();
}

TEST_F(ScreenTest, ClearsWindowInCurrentColours) {
    for (int row = 1; row <= 6; ++row) {
        GotoXY(1, row);
        WriteText("########");
    }
    SetWindow(3, 3, 6, 4);
    SetTextColor(ColorWhite);
    SetTextBackground(ColorBlue);
    // The cursor is moved off the window's first cell so that its return to 1,1 is the work of
    // ClearWindow.
    GotoXY(2, 2);
    ClearWindow();

    EXPECT_EQ(RowText(2, 1, 8), "########");
    EXPECT_EQ(RowText(3, 1, 8), "##    ##");
    EXPECT_EQ(RowText(4, 1, 8), "##    ##");
    EXPECT_EQ(RowText(5, 1, 8), "########");
    for (int column = 3; column <= 6; ++column) {
        EXPECT_EQ(CellAt(column, 3).attribute, 0x1F);
        EXPECT_EQ(CellAt(column, 4).attribute, 0x1F);
    }
    EXPECT_EQ(CellAt(2, 3).attribute, 0x07);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
    ExpectFakeCursor(3, 3);
    // Clearing part of the screen must not use the terminal's own clear, which would also wipe the
    // marks shown around the window.
    EXPECT_EQ(FakeTerminalClears(), 1);  // only the one of InitScreen
    ExpectTerminalMirrorsScreen();

    // The whole screen is cleared in one go.
    SetWindow(1, 1, 80, 25);
    ClearWindow();
    EXPECT_EQ(FakeTerminalClears(), 2);
    EXPECT_EQ(CellAt(1, 1).character, ' ');
    EXPECT_EQ(CellAt(80, 25).attribute, 0x1F);
    ExpectTerminalMirrorsScreen();
}

TEST_F(ScreenTest, IgnoresPositionsAndWindowsOutsideTheScreen) {
    SetWindow(10, 5, 14, 8);
    GotoXY(2, 3);
    // The window is 5 by 4, so column 6 and row 5 are the first ones beyond it, though both exist
    // on the screen.
    const int outside[][2] = {{0, 1}, {1, 0}, {6, 1}, {1, 5}, {-1, -1}};
    for (const auto& p : outside) {
        GotoXY(p[0], p[1]);
        EXPECT_EQ(WhereX(), 2) << p[0] << "," << p[1];
        EXPECT_EQ(WhereY(), 3) << p[0] << "," << p[1];
    }
    GotoXY(5, 4);  // the window's bottom-right corner
    EXPECT_EQ(WhereX(), 5);
    EXPECT_EQ(WhereY(), 4);
    ExpectFakeCursor(14, 8);

    // In turn: a left or top edge of 0, left past right, top past bottom, and a right or bottom
    // edge one beyond the 80 by 25 screen.
    const int badWindows[][4] = {
        {0, 1, 10, 10}, {1, 0, 10, 10}, {5, 1, 4, 10}, {1, 6, 10, 5}, {1, 1, 81, 25}, {1, 1, 80, 26},
    };
    for (const auto& w : badWindows) {
        SetWindow(w[0], w[1], w[2], w[3]);
        EXPECT_EQ(WhereX(), 5);  // neither window nor cursor changed
        EXPECT_EQ(WhereY(), 4);
    }
    GotoXY(1, 1);
    WriteText("x");
    // Window position 1,1 still lands on screen cell 10,5, which shows that the first window
    // outlived the refused ones.
    EXPECT_EQ(CellAt(10, 5).character, 'x');
}

TEST_F(ScreenTest, ReadKeyGivesExtendedKeyInTwoReadsAndKeepsTypeAheadOrder) {
    FakeTerminalTypeKeys({'x', 0, 72, 'y', 3, 0, 59});
    const uint8_t expected[] = {'x', 0, 72, 'y', 3, 0, 59};
    // Extended keys stand between plain ones, so a lost or swapped second byte would put the codes
    // after it out of step.
    for (uint8_t code : expected) EXPECT_EQ(ReadKey(), code);
    EXPECT_EQ(FakeTerminalPendingKeys(), 0);
    EXPECT_EQ(ReadKey(), 13);  // nothing typed: Enter, without waiting
}

TEST_F(ScreenTest, ReadKeyTakesOnePressFromTerminalAtATime) {
    FakeTerminalTypeKeys({0, 80, 'a'});
    EXPECT_EQ(ReadKey(), 0);
    // Three codes were waiting and one is left: the first call took both codes of the extended key
    // and returned only the 0.
    EXPECT_EQ(FakeTerminalPendingKeys(), 1);  // 'a' is not read early
    EXPECT_EQ(ReadKey(), 80);
    // The 80 was held back from the first call, so this one is answered without touching the
    // terminal.
    EXPECT_EQ(FakeTerminalPendingKeys(), 1);
    EXPECT_EQ(ReadKey(), 'a');
}

TEST_F(ScreenTest, WithoutTerminalNothingIsShownButScreenIsKept) {
    // With false the fake acts as a host that has no terminal to open.
    FakeTerminalReset(false);
    InitScreen();
    SetTextColor(ColorWhite);
    WriteText("a\ab");
    ClearWindow();
    WriteText("c");
    CloseConsole();

    EXPECT_EQ(CellAt(1, 1).character, 'c');
    EXPECT_EQ(CellAt(1, 1).attribute, 0x0F);
    EXPECT_EQ(FakeTerminalClears(), 0);
    EXPECT_EQ(FakeTerminalBells(), 0);
    EXPECT_FALSE(FakeTerminalClosed());
    // 0,0 is no screen position: it shows that no cursor move ever reached the fake.
    ExpectFakeCursor(0, 0);
    EXPECT_EQ(FakeTerminalCellAt(1, 1).character, ' ');

    FakeTerminalTypeKeys({'q'});
    // The q is not read; without a terminal the answer is Enter, as it is when nothing is typed.
    EXPECT_EQ(ReadKey(), 13);
}

TEST_F(ScreenTest, CloseLeavesCursorAndShowsNothingAfter) {
    SetWindow(10, 5, 30, 10);
    GotoXY(3, 2);
    WriteText("ok");
    CloseConsole();
    EXPECT_TRUE(FakeTerminalClosed());
    // Window position 3,2 is screen 12,6, and the two characters of ok move the cursor on to 14,6.
    ExpectFakeCursor(14, 6);

    WriteText("zz\a");
    GotoXY(1, 1);
    ClearWindow();
    EXPECT_EQ(FakeTerminalBells(), 0);
    // The one clear is that of InitScreen in SetUp; the ClearWindow after closing changed only the
    // kept buffer.
    EXPECT_EQ(FakeTerminalClears(), 1);
    ExpectFakeCursor(14, 6);
    EXPECT_EQ(FakeTerminalCellAt(12, 6).character, 'o');  // still shown
    EXPECT_EQ(CellAt(12, 6).character, ' ');              // kept: cleared
}

}  // namespace
}  // namespace platform
