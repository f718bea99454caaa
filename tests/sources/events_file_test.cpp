/*
 * Runs CollectFileEntries over small events files on a faked DOS disk and checks what it leaves
 * behind. Each case sets a date with ResetDay, writes and opens TODAY.JUL (or the file of another
 * month), collects, and then compares the event, reminder and birthday lists, the screen, or the
 * recorded DOS calls. Lists, options and the open file are shared global state, so the reset must
 * come before anything a case sets up itself. The last part covers refused reads and compares the
 * exact sequence of reads with a plain model of the line loop.
 */
#include "sources/events_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "support/day_fixture.h"

namespace sources {
namespace {

using dayfixture::CrLfLines;
using dayfixture::Texts;
using Strings = std::vector<std::string>;

class EventsFileTest : public ::testing::Test {
protected:
    // Weekday 0 is Sunday, so in these tests a reminder with the digit 1 holds and one with 7 does
    // not.
    void SetUp() override { dayfixture::ResetDay(7, 4, 0); }

    // Puts TODAY.JUL on the disk, opens it as the run does and collects.
    void Collect(const std::string& bytes) {
        // A failed ASSERT here returns from Collect only; the calling test goes on and its own
        // expectations then run on lists that were not filled.
        ASSERT_EQ(dayfixture::PutAndOpenEventsFile(bytes), 0);
        CollectFileEntries();
    }
};

TEST_F(EventsFileTest, EachKindOfLineLandsInItsListOrIsPassedOver) {
    Collect(CrLfLines({
        "S0704Independence Day",
        "S0704    CCannons fire",
        "S0704ABCDCxyz",
        "S0705 anything",
        "s0704 anything",
        "R0704    1Staff meeting",
        "R0704    7Staff meeting",
        "R0704    8Staff meeting",
        "R0704     Staff meeting",
        "R0704    Cmore text",
        "B0704 The town founder was born",
        "S0704",
        "S07041",
        "R0704",
        "B0704",
        "R0704     ",
        "S",
        "S0",
        "S07",
        "S070",
        "R070",
        "B070",
        "",
        "; a comment S0704",
        " S0704 indented",
        "X0704 unknown type",
        "B0407 other day",
        "R070 a blank in the key",
    }));

    // Text starts at column 6, unless column 10 is 'C': then it starts at column 11 behind five
    // blanks. "S0704ABCDCxyz" thus gives "     xyz", its columns 6 to 9 being dropped. A bare
    // "S0704" still adds an empty entry, while shorter keys add nothing.
    EXPECT_EQ(Texts(EventList), (Strings{"Independence Day", "     Cannons fire", "     xyz", "", "1"}));
    // Reminder text starts at column 11. Of the four staff meetings only digit 7 is missing; digit
    // 8 and a blank set no weekday. A 'C' line gets no indent here, and "R0704" and "R0704     "
    // both give empty entries.
    EXPECT_EQ(Texts(ReminderList), (Strings{"Staff meeting", "Staff meeting", "Staff meeting", "more text", "", ""}));
    // The blank after the key is kept, because birthday text without a 'C' in column 10 starts
    // right at column 6.
    EXPECT_EQ(Texts(BirthdayList), (Strings{" The town founder was born", ""}));
}

TEST_F(EventsFileTest, BirthdayContinuationIsIndentedLikeAnEvent) {
    Collect(CrLfLines({"B0704Ada Lovelace", "B0704    Cmathematician"}));
    EXPECT_EQ(Texts(BirthdayList), (Strings{"Ada Lovelace", "     mathematician"}));
}

class WeekdayReminderTest : public ::testing::TestWithParam<int> {};

// Each weekday digit 1 (Sunday) to 7 (Saturday) holds for its own day only;
// unconditioned reminders hold every day.
TEST_P(WeekdayReminderTest, OnlyTheReminderOfTodaysWeekdayIsAdded) {
    const int dayOfWeek = GetParam();
    // This fixture has no SetUp of its own, so the day is reset here with the weekday under test.
    dayfixture::ResetDay(7, 4, static_cast<uint8_t>(dayOfWeek));
    std::string file;
    for (char digit = '1'; digit <= '7'; ++digit) file += std::string("R0704    ") + digit + "day " + digit + "\r\n";
    // The digits 0 and 9 lie outside 1 to 7 and so stand for no weekday.
    file += "R0704    0any day\r\nR0704    9any day\r\n";
    ASSERT_EQ(dayfixture::PutAndOpenEventsFile(file), 0);

    CollectFileEntries();

    // The file counts weekdays from 1 and ResetDay from 0: for dayOfWeek 6 the expected entry is
    // "day 7".
    const std::string today = "day " + std::to_string(dayOfWeek + 1);
    EXPECT_EQ(Texts(ReminderList), (Strings{today, "any day", "any day"}));
}

// Range leaves out its upper bound, so the weekdays run from 0 to 6.
INSTANTIATE_TEST_SUITE_P(AllWeekdays, WeekdayReminderTest, ::testing::Range(0, 7));

TEST_F(EventsFileTest, LongTextIsCutAtTheEntryCapacity) {
    std::string text;
    for (int i = 0; i < 12; ++i) text += "0123456789";  // 120 characters
    Collect(CrLfLines({
        "S0704" + text,
        "S0704    C" + text,
        "B0704" + text,
        "R0704    8" + text,
        "R0704    C" + text,
    }));

    // An entry holds 78 characters and the indent counts towards them: 5 blanks leave room for 73
    // characters of text.
    EXPECT_EQ(Texts(EventList), (Strings{text.substr(0, 78), "     " + text.substr(0, 73)}));
    EXPECT_EQ(Texts(BirthdayList), (Strings{text.substr(0, 78)}));
    EXPECT_EQ(Texts(ReminderList), (Strings{text.substr(0, 78), text.substr(0, 78)}));
}

// With fewer than ten characters there is no column 10 to test, so events and birthdays keep all
// that follows the key. Reminders come out empty, since their text would begin at column 11; the 1
// in "R07041" is in column 6 and is no weekday.
TEST_F(EventsFileTest, LinesShorterThanTenHaveNoFlag) {
    Collect(CrLfLines({"S0704X", "S0704ABCD", "B0704AB", "R0704ABCD", "R07041"}));

    EXPECT_EQ(Texts(EventList), (Strings{"X", "ABCD"}));
    EXPECT_EQ(Texts(BirthdayList), (Strings{"AB"}));
    EXPECT_EQ(Texts(ReminderList), (Strings{"", ""}));
}

// Ten characters are the shortest line with a flag, and no text follows it: a continuation is just
// its five blanks, and the reminder for weekday 7 is still passed over on a Sunday.
TEST_F(EventsFileTest, ATenCharacterLineHasItsFlag) {
    Collect(CrLfLines({"S0704    C", "B0704ABCDC", "R0704    7", "R0704    1", "R0704    C"}));

    EXPECT_EQ(Texts(EventList), (Strings{"     "}));
    EXPECT_EQ(Texts(BirthdayList), (Strings{"     "}));
    EXPECT_EQ(Texts(ReminderList), (Strings{"", ""}));
}

// LF-only line ends make one long line: it alone can match, only its first
// 255 characters are kept, and the rest up to a CR is skipped so the line
// after that CR is read again as a line of its own.
TEST_F(EventsFileTest, LfOnlyFileReadsAsOneLine) {
    std::string lfOnly = "S0704First\n";
    for (int i = 0; i < 40; ++i) lfOnly += "S0704Later line " + std::to_string(i) + "\n";
    ASSERT_GT(lfOnly.size(), 600u);

    Collect(lfOnly + "\r\nS0704After the CR\r\n");

    // The 78 characters taken include the LF bytes, which are ordinary text when no CR comes
    // before them.
    EXPECT_EQ(Texts(EventList), (Strings{lfOnly.substr(5, 78), "After the CR"}));
}

// The only key looked at is the 0703 at the start; the 0704 keys after the LFs are in the middle
// of that one line.
TEST_F(EventsFileTest, LfOnlyFileWhoseFirstLineIsForAnotherDayGivesNothing) {
    Collect("S0703Yesterday\nS0704Today\nS0704Today too\n");
    EXPECT_TRUE(Texts(EventList).empty());
}

// Ctrl-Z ends the file wherever it stands. In mid-line the part before it still counts, giving
// "Tw"; at the start of a line it adds no entry at all.
TEST_F(EventsFileTest, NothingAfterACtrlZIsRead) {
    Collect("S0704One\r\nS0704Tw\x1ao\r\nS0704Three\r\n");
    EXPECT_EQ(Texts(EventList), (Strings{"One", "Tw"}));

    dayfixture::ResetDay(7, 4, 0);
    Collect("S0704One\r\n\x1aS0704Two\r\nR0704     Three\r\n");
    EXPECT_EQ(Texts(EventList), (Strings{"One"}));
    EXPECT_TRUE(Texts(ReminderList).empty());
}

TEST_F(EventsFileTest, LastLineWithoutLineEndCounts) {
    Collect("S0704One\r\nB0704Two");
    EXPECT_EQ(Texts(EventList), (Strings{"One"}));
    EXPECT_EQ(Texts(BirthdayList), (Strings{"Two"}));
}

TEST_F(EventsFileTest, WithEverySwitchOffTheFileIsStillReadToItsEnd) {
    core::Options.IncludeEvents = false;
    core::Options.IncludeReminders = false;
    core::Options.IncludeFileBirthdays = false;
    std::string file;
    for (int i = 0; i < 20; ++i) file += CrLfLines({"S0704Event", "R0704     Reminder", "B0704Birthday"});

    Collect(file);

    EXPECT_EQ(dayfixture::ScreenLines(), (Strings{"Reading TODAY.JUL!"}));
    EXPECT_TRUE(Texts(EventList).empty());
    EXPECT_TRUE(Texts(ReminderList).empty());
    EXPECT_TRUE(Texts(BirthdayList).empty());
    const auto reads = fakedos::CallsOf(fakedos::CallKind::Read);
    ASSERT_FALSE(reads.empty());
    // A read that returns 0 bytes can only come after all the data has been fetched, so it shows
    // that the reading did not stop early.
    EXPECT_EQ(reads.back().done, 0) << "the last read must find the end of the file";
}

TEST_F(EventsFileTest, EachSwitchGuardsItsOwnList) {
    core::Options.IncludeReminders = false;
    Collect(CrLfLines({"S0704Event", "R0704     Reminder", "B0704Birthday"}));
    EXPECT_EQ(Texts(EventList), (Strings{"Event"}));
    EXPECT_TRUE(Texts(ReminderList).empty());
    EXPECT_EQ(Texts(BirthdayList), (Strings{"Birthday"}));
}

TEST_F(EventsFileTest, BirthdayLinesFollowTheUserBirthdays) {
    AddEntry(BirthdayList, "19XX SYSOP, user of Example BBS!");
    Collect(CrLfLines({"B0704Founder"}));
    EXPECT_EQ(Texts(BirthdayList), (Strings{"19XX SYSOP, user of Example BBS!", "Founder"}));
}

TEST_F(EventsFileTest, AFullListIgnoresFurtherLinesWhileTheOthersStillFill) {
    std::string file;
    for (int i = 1; i <= 55; ++i) file += CrLfLines({"S0704Event " + std::to_string(i)});
    file += CrLfLines({"R0704     Reminder", "B0704Birthday", "S0704Late event"});

    Collect(file);

    Strings events;
    for (int i = 1; i <= 50; ++i) events.push_back("Event " + std::to_string(i));
    EXPECT_EQ(Texts(EventList), events);
    // NextEntry counts from 1 and stays one past the last entry, so a full list of 50 leaves it at
    // 51 and the five surplus lines and the late one do not move it.
    EXPECT_EQ(EventList.NextEntry, 51u);
    EXPECT_EQ(Texts(ReminderList), (Strings{"Reminder"}));
    EXPECT_EQ(Texts(BirthdayList), (Strings{"Birthday"}));
}

TEST_F(EventsFileTest, ProgressLineNamesTheMonthFile) {
    Collect(CrLfLines({"S0704Event"}));
    EXPECT_EQ(dayfixture::ScreenLines(), (Strings{"Reading TODAY.JUL!"}));

    dayfixture::ResetDay(1, 1, 1);
    Collect(CrLfLines({"S0101New year"}));
    EXPECT_EQ(dayfixture::ScreenLines(), (Strings{"Reading TODAY.JAN!"}));
    EXPECT_EQ(Texts(EventList), (Strings{"New year"}));
}

TEST_F(EventsFileTest, TheFileIsClosedAfterwards) {
    ASSERT_EQ(dayfixture::PutAndOpenEventsFile(CrLfLines({"S0704Event"})), 0);
    // The handle is copied before collecting, because the close has to be matched against the
    // handle that was open.
    const platform::DosHandle handle = EventsFile.DosHandle;
    ASSERT_NE(handle, platform::NoHandle);

    CollectFileEntries();

    const auto closes = fakedos::CallsOf(fakedos::CallKind::Close);
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes[0].handle, handle);
    EXPECT_EQ(closes[0].result, 0);
    EXPECT_EQ(EventsFile.StreamMode, runtime::StreamClosed);
    EXPECT_FALSE(runtime::IoPending());
}

// One refused read: okReads reads succeed first, then the next fails with code, by which time
// entriesTaken events must be in the list.
struct ReadFailure {
    uint16_t code;
    int okReads;
    size_t entriesTaken;
    const char* explanation;  ///< the line on the standard error
};

class EventsReadFailureTest : public ::testing::TestWithParam<ReadFailure> {};

// Lines of 13 bytes: the first 128-byte block holds nine whole lines; the
// tenth is cut by the block's end and must not be taken in part.
TEST_P(EventsReadFailureTest, ARefusedReadEndsTheRunWithItsCode) {
    const ReadFailure& c = GetParam();
    dayfixture::ResetDay(7, 4, 0);
    std::string file;
    for (int i = 10; i < 30; ++i) file += "S0704Line" + std::to_string(i) + "\r\n";
    ASSERT_EQ(dayfixture::PutAndOpenEventsFile(file), 0);
    fakedos::FailReads("TODAY.JUL", c.code, c.okReads);

    const int exitCode = fakedos::ExitCodeOf([] { CollectFileEntries(); });

    EXPECT_EQ(exitCode, c.code & 0xFF);
    char expected[32];
    std::snprintf(expected, sizeof expected, "Runtime error %03u at ", unsigned{c.code});
    // Only the start of the line is compared, as rfind from position 0 matches nothing but a
    // prefix; what follows "at " is left open.
    EXPECT_EQ(fakedos::StandardOutput().rfind(expected, 0), 0u) << fakedos::StandardOutput();
    EXPECT_EQ(fakedos::StandardError(), std::string(c.explanation) + "\n");
    EXPECT_EQ(EventList.Count(), c.entriesTaken);
}

// Two good reads give 256 bytes, which hold 19 whole lines (247 bytes); the twentieth is cut and
// not counted. With no good read the list stays empty.
INSTANTIATE_TEST_SUITE_P(Failures, EventsReadFailureTest,
                         ::testing::Values(ReadFailure{platform::DosAccessDenied, 0, 0,
                                                       "tqtoday: TODAY.JUL: access denied (run-time error 5)"},
                                           ReadFailure{platform::CriticalReadFault, 1, 9,
                                                       "tqtoday: TODAY.JUL: read fault (run-time error 161)"},
                                           ReadFailure{platform::DosLockViolation, 2, 19,
                                                       "tqtoday: TODAY.JUL: lock violation (run-time error 33)"}));

// The bytes each DOS read of 128 bytes gives when the loop of EndOfText
// and ReadLine reads a text, the plainest way: a byte at a time from a
// buffer that is refilled whenever it is used up and a byte is wanted.
std::vector<size_t> ReadsOfTheLineLoop(const std::string& bytes) {
    // Sizes are listed in order, zero reads included. "S0704One\r\n" gives 10, 0. Without the line
    // end it gives 8, 0, 0, because the inner loop and then the outer one each ask for a byte at
    // the end of the file.
    std::vector<size_t> reads;
    size_t taken = 0;  // bytes of the file in buffers so far
    size_t pos = 0;
    size_t end = 0;
    // At the end of the file pos and end are both 0, so every further call records another read of
    // 0 bytes.
    const auto byteLeft = [&] {
        if (pos < end) return true;
        end = std::min<size_t>(128, bytes.size() - taken);
        reads.push_back(end);
        pos = 0;
        taken += end;
        return end > 0;
    };
    // taken - end is the file offset where the current buffer starts: in the second block of a
    // long file 256 - 128 = 128. It is valid only after byteLeft has returned true.
    const auto byte = [&] { return bytes[taken - end + pos]; };
    while (byteLeft() && byte() != '\x1a') {
        // Ctrl-Z is left unconsumed, so the outer condition meets it again and stops without
        // another read.
        while (byteLeft() && byte() != '\x1a') {
            const char c = byte();
            ++pos;
            if (c == '\r') {
                // Looking for the LF can itself cause a read, as when the CR is the last byte of a
                // block.
                if (byteLeft() && byte() == '\n') ++pos;
                break;
            }
        }
    }
    return reads;
}

// The events file is read as DOS reads a text file: one open, reads of 128
// bytes just where the loop of EndOfText and ReadLine makes them, and the
// close; nothing else, whatever lines the file holds.
TEST_F(EventsFileTest, TheFileIsReadIn128ByteReadsAsDosSeesThem) {
    // The fixed seed gives the same 300 files on every run, so a round number in a failure message
    // can be reproduced.
    std::mt19937 random(128);
    for (int round = 0; round < 300; ++round) {
        dayfixture::ResetDay(7, 4, 0);
        std::string bytes;
        const size_t lines = random() % 30;
        for (size_t n = 0; n < lines; ++n) {
            bytes += random() % 2 == 0 ? "S0704 " : "R0705     ";
            bytes += std::string(random() % 4 == 0 ? random() % 400 : random() % 90, 'x');
            bytes += random() % 5 == 0 ? "\r" : random() % 9 == 0 ? "\n" : "\r\n";
        }
        // The + 1 lets the Ctrl-Z land behind the last byte too, and keeps the divisor above zero
        // for an empty file.
        if (random() % 4 == 0) bytes.insert(random() % (bytes.size() + 1), 1, '\x1a');
        // Cleared before Collect, since the open it makes must be the first call in the
        // comparison.
        fakedos::ClearCalls();
        Collect(bytes);
        std::vector<std::pair<fakedos::CallKind, size_t>> calls;
        for (const fakedos::DosCall& call : fakedos::Calls()) {
            if (call.kind == fakedos::CallKind::Read) {
                EXPECT_EQ(call.count, 128u);
            }
            if (call.kind != fakedos::CallKind::Version) calls.emplace_back(call.kind, call.done);
        }
        std::vector<std::pair<fakedos::CallKind, size_t>> expected = {{fakedos::CallKind::Open, 0}};
        for (const size_t done : ReadsOfTheLineLoop(bytes)) expected.emplace_back(fakedos::CallKind::Read, done);
        expected.emplace_back(fakedos::CallKind::Close, 0);
        ASSERT_EQ(calls, expected) << "file " << round << " of " << bytes.size() << " bytes";
    }
}

}  // namespace
}  // namespace sources
