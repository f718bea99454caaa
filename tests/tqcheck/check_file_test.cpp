/*
 * Runs CheckMonthFile over month files made up in the fake DOS and compares its findings, line
 * number and wording alike, with what a reader of the report should see. The Check helper stores
 * the bytes as TODAY.JUL, has them checked and turns the report into pairs that compare as a whole
 * list. A table of cases goes through it, from line ends and NUL bytes to dates, lengths and the
 * limit of 50 entries a day. The tests after the table look at the rest of the report: the
 * summary, the error code, the DOS calls made and the month taken from a file's name.
 */
#include "tqcheck/check_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/io_result.h"
#include "support/fake_dos.h"
#include "support/run_state.h"

namespace tqcheck {
namespace {

using namespace std::string_literals;
using Findings = std::vector<std::pair<size_t, std::string>>;

// Ends each item in CR LF and leaves its inside alone, so a case can hide bare LFs in one item:
// the second item of MixedLineEnds holds two of them, and the finding counts 3 lines read as one.
std::string CrLf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string Repeated(const std::string& line, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += line + "\r\n";
    return text;
}

// Files live in the fake DOS and not in the fixture, so the reset before each test is what lets a
// test count on a file being absent until it puts one there, as the first check in
// UnreadableFileGivesItsCode does.
class CheckFileTest : public ::testing::Test {
protected:
    void SetUp() override { runstate::ResetRunState(); }

    // The file is stored as TODAY.JUL whatever month is passed, and the month goes to
    // CheckMonthFile as an argument of its own. Findings keep the order of the report, so the
    // order counts when the lists are compared.
    static Findings Check(const std::string& bytes, uint16_t month = 7) {
        fakedos::PutFile("TODAY.JUL", bytes);
        const FileReport report = CheckMonthFile("TODAY.JUL", month);
        // An EXPECT and not an ASSERT, because Google Test's ASSERT macros return without a value
        // and this function has one to return.
        EXPECT_EQ(report.error, 0);
        Findings findings;
        for (const Finding& f : report.findings) findings.emplace_back(f.line, f.text);
        return findings;
    }
};

// Holds the forms that must stay silent, several of them at their limit. Text of an S line counts
// from column 6, so 78 characters fit, and so do 4 blanks, the C and 73 more. The lone byte 0x82
// is a high byte but no UTF-8 sequence, the Ctrl-Z has nothing after it, and a note that starts
// with a small s but has no key behind it is not taken for a mistyped entry.
TEST_F(CheckFileTest, WellFormedFileHasNoFindings) {
    // clang-format off
    const std::string file = CrLf({
        "; July at the board",
        "S07041776 The Declaration of Independence is adopted.",
        "S0704    Cthe text of a continuation line",
        "B07041804 Nathaniel Hawthorne, writer, is born.",
        "B0704    Chis birthday continued",
        "R0704     Shown on every 4th of July.",
        "R0704    1Sundays only",
        "R0704    7Saturdays only",
        "R0704    Ca reminder's continuation",
        "S0731" + std::string(78, 'x'),
        "S0731    C" + std::string(73, 'y'),
        "S0701Caf\x82 in code page 437",
        "",
        "see the notes below",
    }) + "\x1a";
    // clang-format on
    EXPECT_EQ(Check(file), Findings{});
}

// One row of the table: the bytes of a whole file and the full list of findings they must give.
struct FindingCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    // May hold NUL bytes, so such rows build their strings with an explicit length; without it the
    // text would end at the first NUL. The key row splits its literal after the NUL escape, since
    // a digit 4 right behind it would be read as part of the octal escape.
    std::string bytes;
    Findings expected;
};

// Google Test finds this by argument-dependent lookup and shows the row's name in its messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const FindingCase& c, std::ostream* os) { *os << c.name; }

class EachFinding : public CheckFileTest, public ::testing::WithParamInterface<FindingCase> {};

// Compares the whole list, so a finding too many fails as surely as a missing one.
// HighBytesOnlyPastTheCut depends on that: its line has 5 + 260 + 2 = 267 characters, the two
// UTF-8 bytes lie past the 255 that are read, and no finding about UTF-8 may appear next to the
// two about length.
TEST_P(EachFinding, IsReportedAtItsLine) { EXPECT_EQ(Check(GetParam().bytes), GetParam().expected); }

// Has 10 + 300 = 310 characters and so breaks two limits at once. Reading stops at 255, which
// loses 55; the reminder's text starts in column 11, so 245 characters of it are read, and the cut
// to 78 loses another 167.
const std::string LongReminder = "R0704     " + std::string(300, 'x');

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, EachFinding,
    ::testing::Values(
        FindingCase{"LfOnlyFile", "S0704 one\nS0704 two\n",
                    {{1, "LF-only line ends: the whole file reads as one line"}}},
        FindingCase{"MixedLineEnds", CrLf({"S0701 a", "S0702 b\nS0703 c\nS0704 d", "S0705 e"}),
                    {{2, "LF without CR as a line end: 3 lines of the file read as one line"}}},
        FindingCase{"LastLineEndsInLf", "S0701 a\r\nS0702 b\n",
                    {{2, "line ends in LF without CR: the LF is read as part of the line"}}},
        FindingCase{"CrWithoutLf", "S0704 A\rS0704 B\r\nS0704 C\r\nS0705 D\r",
                    {{1, "line ends in CR without LF: TQTODAY reads the CR as a line end, where an editor may show "
                         "this line and the next as one"},
                     {4, "line ends in CR without LF: TQTODAY reads the CR as a line end, where an editor may show "
                         "this line and the next as one"}}},
        FindingCase{"NulInEntries",
                    CrLf({std::string("S0704 a\0b", 9), std::string("B0704    C\0cont", 15),
                          std::string("R0704    1\0x", 12), std::string("S07\0" "4 never taken", 17),
                          std::string("R0704\0   2x", 11), "S0704" + std::string(78, 'x') + std::string("\0", 1)}),
                    {{1, "NUL byte in the entry's text: it is written into the display files as it is"},
                     {2, "NUL byte in the entry's text: it is written into the display files as it is"},
                     {3, "NUL byte in the entry's text: it is written into the display files as it is"},
                     {4, "key '07?4' is not four digits: the line is never taken"},
                     {5, "columns 6 to 9 of an R line do not show: the reminder's text starts in column 11"},
                     {6, "entry of 79 characters is cut to 78: the last character does not show"}}},
        FindingCase{"CtrlZBetweenLines", CrLf({"S0701 a"}) + "\x1a" + CrLf({"S0702 b", "", "S0703 c"}),
                    {{2, "Ctrl-Z before the end of the file: the 2 lines after it are never read"}}},
        FindingCase{"CtrlZInsideALine", "S0701 a\x1a rest\r\n",
                    {{1, "Ctrl-Z before the end of the file: the 1 line after it is never read"}}},
        FindingCase{"LineOver255", CrLf({"S0701 a", LongReminder}),
                    {{2, "line of 310 characters is cut to 255: the last 55 characters are never read"},
                     {2, "entry of 245 characters is cut to 78: the last 167 characters do not show"}}},
        FindingCase{"LowerCaseTypes", CrLf({"s0704 x", "r0704     x", "b0704 x", "see you"}),
                    {{1, "type letter 's' in lower case: the line is never taken (write 'S')"},
                     {2, "type letter 'r' in lower case: the line is never taken (write 'R')"},
                     {3, "type letter 'b' in lower case: the line is never taken (write 'B')"}}},
        FindingCase{"KeysNotFourDigits", CrLf({"S07x4 x", "B070", "R 704     x"}),
                    {{1, "key '07x4' is not four digits: the line is never taken"},
                     {2, "key '070' is not four digits: the line is never taken"},
                     {3, "key ' 704' is not four digits: the line is never taken"}}},
        FindingCase{"KeyOfAnotherMonth", CrLf({"S0805 x", "R1231     y"}),
                    {{1, "key 0805 is for another month: it is never taken from this file (it belongs in "
                          "TODAY.AUG)"},
                     {2, "key 1231 is for another month: it is never taken from this file (it belongs in "
                          "TODAY.DEC)"}}},
        FindingCase{"DaysThatDoNotExist", CrLf({"S0732 x", "S0700 x", "B0230 x", "S1304 x", "S0229 leap day"}),
                    {{1, "date 0732 does not exist: the line is never taken"},
                     {2, "date 0700 does not exist: the line is never taken"},
                     {3, "date 0230 does not exist: the line is never taken"},
                     {4, "date 1304 does not exist: the line is never taken"},
                     {5, "key 0229 is for another month: it is never taken from this file (it belongs in "
                          "TODAY.FEB)"}}},
        FindingCase{"EntriesOver78", CrLf({"S0704" + std::string(80, 'x'), "B0704    C" + std::string(74, 'y'),
                                           "R0704     " + std::string(79, 'z'), "S0704" + std::string(78, 'w')}),
                    {{1, "entry of 80 characters is cut to 78: the last 2 characters do not show"},
                     {2, "entry of 79 characters is cut to 78: the last character does not show"},
                     {3, "entry of 79 characters is cut to 78: the last character does not show"}}},
        FindingCase{"ContinuationFlagAfterText", CrLf({"S0704ABCDCxyz", "B0704Big Cat show", "S0704    Cfine"}),
                    {{1, "column 10 is 'C' but columns 6 to 9 are not blank: probably text, but read as a "
                          "continuation (columns 6 to 10 do not show)"},
                     {2, "column 10 is 'C' but columns 6 to 9 are not blank: probably text, but read as a "
                          "continuation (columns 6 to 10 do not show)"}}},
        FindingCase{"ReminderFlagsThatAreNoWeekday",
                    CrLf({"R0704    0a", "R0704    8b", "R0704    9c", "R0704    4d"}),
                    {{1, "reminder flag '0' is no weekday (1 = Sunday ... 7 = Saturday): the reminder shows "
                          "every day"},
                     {2, "reminder flag '8' is no weekday (1 = Sunday ... 7 = Saturday): the reminder shows "
                          "every day"},
                     {3, "reminder flag '9' is no weekday (1 = Sunday ... 7 = Saturday): the reminder shows "
                          "every day"}}},
        FindingCase{"ReminderTextInColumns6To9", CrLf({"R0704Staff meeting"}),
                    {{1, "columns 6 to 9 of an R line do not show: the reminder's text starts in column 11"}}},
        FindingCase{"MoreThan50EntriesForADay",
                    Repeated("S0704 event", 52) + Repeated("S0705 other day", 3) + CrLf({"S0704 one more"}),
                    {{51, "53 S entries for 0704, more than 50: lines 51-52, 56 do not show"}}},
        FindingCase{"ManyLostRangesListTheFirstTen",
                    Repeated("S0704 event", 50) + Repeated("S0704 lost\r\nS0705 other day", 12),
                    {{51, "62 S entries for 0704, more than 50: lines 51, 53, 55, 57, 59, 61, 63, 65, 67, 69, ... "
                          "do not show"}}},
        FindingCase{"WeekdayRemindersCountOnTheirDay",
                    Repeated("R0704     daily", 49) + CrLf({"R0704    1Sunday", "R0704    2Monday"}) +
                        Repeated("R0705     daily", 50) + CrLf({"R0705    1Sunday"}),
                    {{102, "51 R entries for 0705, more than 50: line 102 does not show"}}},
        FindingCase{"DailyRemindersCountOnTheBusiestWeekday",
                    CrLf({"R0706    1Sunday", "R0706    1Sunday", "R0706    2Monday"}) + Repeated("R0706     daily", 50),
                    {{52, "52 R entries for 0706, more than 50: lines 52-53 do not show"}}},
        FindingCase{"HighBytesOnlyPastTheCut", CrLf({"S0704" + std::string(260, 'x') + "\xC3\xA9"}),
                    {{1, "line of 267 characters is cut to 255: the last 12 characters are never read"},
                     {1, "entry of 250 characters is cut to 78: the last 172 characters do not show"}}},
        FindingCase{"TextInUtf8", CrLf({"S0704Caf\xC3\xA9", "R0704     \xE2\x86\x92 arrow", "; caf\xC3\xA9"}),
                    // clang-format on
                    {{1, "text looks like UTF-8: callers' CP437 terminals will show it garbled"},
                     {2, "text looks like UTF-8: callers' CP437 terminals will show it garbled"}}},
        FindingCase{"TextInUtf8BeforeABareLineFeed",
                    "S0704 Caf\xC3\xA9 opens\nsecond part\r\n",
                    {{1, "LF without CR as a line end: 2 lines of the file read as one line"},
                     {1, "text looks like UTF-8: callers' CP437 terminals will show it garbled"}}},
        FindingCase{"ByteOrderMark",
                    "\xEF\xBB\xBF" + CrLf({"S0704 first", "S0704 second"}),
                    {{1, "UTF-8 byte-order mark at the start of the file: the first line is never taken"}}}),
    [](const ::testing::TestParamInfo<FindingCase>& info) { return std::string(info.param.name); });

// Seven lines stand before the Ctrl-Z, and what follows it counts nowhere, so day 2 stays empty in
// spite of its S0202. The continuation counts as an event of its own, which makes two. R0230 names
// no real day and S0301 another month, so neither is counted as an entry, though both are among
// the lines.
TEST_F(CheckFileTest, SummaryCountsLinesEntriesAndEmptyDays) {
    fakedos::PutFile("TODAY.FEB", CrLf({"; February", "S0201 a", "S0201    Cb", "B0214 c", "R0229     d",
                                        "R0230     never", "S0301 never"}) +
                                      "\x1aS0202 after the end\r\n");
    const FileReport report = CheckMonthFile("TODAY.FEB", 2);
    ASSERT_EQ(report.error, 0);
    EXPECT_EQ(report.summary.lines, 7u);
    EXPECT_EQ(report.summary.events, 2u);
    EXPECT_EQ(report.summary.birthdays, 1u);
    EXPECT_EQ(report.summary.reminders, 1u);
    EXPECT_TRUE(report.summary.monthKnown);
    std::vector<uint16_t> empty;
    // Days 1, 14 and 29 have an entry, one of each type, so the list runs from 2 to 28 without 14.
    // An entry of any of the three types is enough to fill a day.
    for (uint16_t day = 2; day <= 28; ++day) {
        if (day != 14) empty.push_back(day);
    }
    EXPECT_EQ(report.summary.daysWithoutEntry, empty);
}

// Month 0 stands for a name that gives no month. S0805 then passes without a finding and counts as
// an event, while 0732 is still refused as a date. The list of empty days stays empty because
// there is no month to go through, not because each day has an entry; monthKnown tells the two
// apart.
TEST_F(CheckFileTest, FileOfNoMonthChecksDatesButNoMonth) {
    fakedos::PutFile("EVENTS.TXT", CrLf({"S0805 a", "S0732 b"}));
    const FileReport report = CheckMonthFile("EVENTS.TXT", 0);
    // Ends the test here if the count is wrong, as the next line reads the first finding and must
    // not do so on an empty list.
    ASSERT_EQ(report.findings.size(), 1u);
    EXPECT_EQ(report.findings[0].text, "date 0732 does not exist: the line is never taken");
    EXPECT_FALSE(report.summary.monthKnown);
    EXPECT_TRUE(report.summary.daysWithoutEntry.empty());
    EXPECT_EQ(report.summary.events, 1u);
}

// The first check runs before any file is put, which gives code 2, file not found. The second
// finds the file but has a read fail, and the code of that failure must come through unchanged.
TEST_F(CheckFileTest, UnreadableFileGivesItsCode) {
    EXPECT_EQ(CheckMonthFile("TODAY.JUL", 7).error, 2);
    fakedos::PutFile("TODAY.JUL", Repeated("S0704 x", 40));
    fakedos::FailReads("TODAY.JUL", 161, 1);
    EXPECT_EQ(CheckMonthFile("TODAY.JUL", 7).error, 161);
    // The failed read is dealt with inside the check and handed back in the report; left pending,
    // it would still be there for whatever does file work next.
    EXPECT_FALSE(runtime::IoPending());
}

// Only the calls matter here, so the report is dropped. The name is given in lower case although
// the file was put in upper case.
TEST_F(CheckFileTest, ReadsAsTqtodayDoesAndClosesWhatItOpened) {
    fakedos::PutFile("TODAY.JUL", CrLf({"S0704 x"}));
    CheckMonthFile("today.jul", 7);
    // One input open, read only and deny none, and one close.
    const auto opens = fakedos::CallsOf(fakedos::CallKind::Open);
    // The next line reads the first call, so a wrong count has to end the test before it.
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].accessCode, 0x40);
    EXPECT_EQ(fakedos::CallsOf(fakedos::CallKind::Close).size(), 1u);
    EXPECT_TRUE(fakedos::CallsOf(fakedos::CallKind::Write).empty());
}

// Needs no fixture, since names alone are looked at and no file is put. Directories before either
// kind of slash are passed over, and a name that merely contains a month, such as TODAY.JUL.BAK,
// gives 0, the value CheckMonthFile takes as no month.
TEST(MonthOfFileName, NamesTheMonthRegardlessOfCase) {
    EXPECT_EQ(MonthOfFileName("TODAY.JAN"), 1);
    EXPECT_EQ(MonthOfFileName("today.jul"), 7);
    EXPECT_EQ(MonthOfFileName("../board/Today.Dec"), 12);
    EXPECT_EQ(MonthOfFileName("BBS\\TODAY.FEB"), 2);
    EXPECT_EQ(MonthOfFileName("TODAY.JUL.BAK"), 0);
    EXPECT_EQ(MonthOfFileName("TODAY.XYZ"), 0);
}

}  // namespace
}  // namespace tqcheck
