/*
 * Puts user files made of fixed-size records on the fake disk, lets the collection read them, and
 * checks the birthday list, the screen, the recorded DOS calls and the way the run ends. The day
 * is set to 4 July before each fixture test. The file has to be opened through the day fixture
 * before the collection runs, because that sets the flag saying whether there is a file to read.
 * Lists, options and disk are globals shared with the code under test, so tests that loop over
 * cases reset the day for each case.
 */
#include "sources/user_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "support/day_fixture.h"

namespace sources {
namespace {

using dayfixture::CallCount;
using dayfixture::Texts;
using dayfixture::UserRecordBytes;
using fakedos::CallKind;
using Strings = std::vector<std::string>;

// The copy takes sizeof record.bytes whatever the string's length, so the string must hold at
// least one whole record.
UserRecord RecordOf(const std::string& bytes) {
    UserRecord record;
    std::memcpy(record.bytes, bytes.data(), sizeof record.bytes);
    return record;
}

class UserFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dayfixture::ResetDay(7, 4, 0);
        // Set after ResetDay, which makes the run state fresh and would come too late below this
        // line.
        core::Options.IncludeUserBirthdays = true;
    }

    // Puts TQUSERS.DAT on the disk, opens it as the run does and collects.
    void Collect(const std::string& bytes) {
        fakedos::PutFile("TQUSERS.DAT", bytes);
        dayfixture::OpenUserFile();
        // A failed ASSERT returns from this helper only: the collection is skipped, but the
        // calling test goes on to its own expectations.
        ASSERT_TRUE(UserFileOpen);
        CollectUserBirthdays();
    }
};

TEST(RecordFieldTest, ReadsTheLengthPrefixedFieldsAtTheirOffsets) {
    const UserRecord record = RecordOf(UserRecordBytes("JOHN DOE", "07/04/61"));
    EXPECT_EQ(RecordField(record, UserNameOffset), "JOHN DOE");
    EXPECT_EQ(RecordField(record, BirthDateOffset), "07/04/61");

    const UserRecord empty = RecordOf(UserRecordBytes("", ""));
    EXPECT_EQ(RecordField(empty, UserNameOffset), "");
    EXPECT_EQ(RecordField(empty, BirthDateOffset), "");
}

TEST(RecordFieldTest, ALengthRunningPastTheRecordStopsAtItsEnd) {
    std::string bytes = UserRecordBytes("JOHN DOE", "07/04/61", 'z');
    // The claimed 255 bytes would start at offset 106 and run to 361, past the record's 315. What
    // is left is 315 - 105 - 1 = 209 bytes.
    bytes[BirthDateOffset] = static_cast<char>(255);
    const UserRecord record = RecordOf(bytes);

    const std::string_view birthDate = RecordField(record, BirthDateOffset);
    EXPECT_EQ(birthDate.size(), UserRecordSize - BirthDateOffset - 1);
    EXPECT_EQ(birthDate, bytes.substr(BirthDateOffset + 1));

    // A name of 255 bytes still lies within the record: taken whole.
    bytes[UserNameOffset] = static_cast<char>(255);
    // Bytes 1 to 255 run across the birth date at offset 105, so a field is bounded by the record
    // and not by its neighbour. The exact 255 also shows that the length byte is read as unsigned,
    // even where char is signed.
    EXPECT_EQ(RecordField(RecordOf(bytes), UserNameOffset), bytes.substr(1, 255));
}

TEST_F(UserFileTest, UsersBornTodayAreListedInFileOrder) {
    // The second date misses by a day and the last has day and month swapped. The third uses
    // dashes and a four-digit year, which changes nothing, since neither the separators nor the
    // year reach the key.
    Collect(UserRecordBytes("JOHN DOE", "07/04/61") + UserRecordBytes("ANN OTHER", "07/05/61") +
            UserRecordBytes("MARY MAJOR", "07-04-1970") + UserRecordBytes("BOB BYTE", "04/07/61"));

    EXPECT_EQ(Texts(BirthdayList),
              (Strings{"19XX JOHN DOE, user of Example BBS!", "19XX MARY MAJOR, user of Example BBS!"}));
    EXPECT_TRUE(Texts(EventList).empty());
    EXPECT_TRUE(Texts(ReminderList).empty());
    EXPECT_EQ(dayfixture::ScreenLines(), (Strings{"Reading TQUSERS.DAT!"}));
    // Four records take four reads: the end of the file is found without a fifth read that would
    // return nothing.
    EXPECT_EQ(CallCount(CallKind::Read), 4u);
    EXPECT_EQ(CallCount(CallKind::Close), 1u);
    EXPECT_FALSE(runtime::IoPending());
}

// Only characters 1-2 and 4-5 of the birth date form the key; a date shorter
// than five characters gives a shorter key, which never matches.
TEST_F(UserFileTest, OnlyAFullMonthAndDayMatch) {
    // With the key 0704, "07x04zzzz" matches because the third character is skipped. "0704" gives
    // 07 and then only its fourth character, so 074; "07/4/61" gives 074/ and "7/04/61" gives
    // 7/4/.
    const struct {
        const char* birthDate;
        bool matches;
    } cases[] = {
        {"07/04", true},     {"07x04zzzz", true}, {"07/0", false},     {"0704", false},
        {"07/4/61", false},  {"7/04/61", false},  {"", false},         {"07", false},
        {"17/04/61", false}, {"07/14/61", false}, {"07/05/61", false}, {"08/04/61", false},
    };
    for (const auto& c : cases) {
        // Without a fresh day the entries of earlier cases would still be in the list, and Count
        // is compared with exactly 1 or 0.
        dayfixture::ResetDay(7, 4, 0);
        core::Options.IncludeUserBirthdays = true;
        Collect(UserRecordBytes("USER", c.birthDate));
        EXPECT_EQ(BirthdayList.Count(), c.matches ? 1u : 0u) << '"' << c.birthDate << '"';
    }
}

TEST_F(UserFileTest, APartialRecordEndsTheRunWithError100AfterTheWholeOnes) {
    fakedos::PutFile("TQUSERS.DAT", UserRecordBytes("JOHN DOE", "07/04/61") + UserRecordBytes("ANN", "07/04/62") +
                                        UserRecordBytes("CUT SHORT", "07/04/63").substr(0, 100));
    // Opened here and not through Collect, because the collection ends the run: the exception that
    // stands for this must be raised inside ExitCodeOf.
    dayfixture::OpenUserFile();
    ASSERT_TRUE(UserFileOpen);

    const int exitCode = fakedos::ExitCodeOf([] { CollectUserBirthdays(); });

    EXPECT_EQ(exitCode, 100);
    // rfind with position 0 tests only for the prefix, so the address printed after it may vary.
    EXPECT_EQ(fakedos::StandardOutput().rfind("Runtime error 100 at ", 0), 0u) << fakedos::StandardOutput();
    EXPECT_EQ(fakedos::StandardError(),
              "tqtoday: TQUSERS.DAT: the file ends in the middle of a record (run-time error 100)\n");
    EXPECT_EQ(Texts(BirthdayList), (Strings{"19XX JOHN DOE, user of Example BBS!", "19XX ANN, user of Example BBS!"}));
}

TEST_F(UserFileTest, ARefusedReadEndsTheRunWithItsCode) {
    fakedos::PutFile("TQUSERS.DAT", UserRecordBytes("JOHN DOE", "07/04/61") + UserRecordBytes("ANN", "07/04/62"));
    dayfixture::OpenUserFile();
    ASSERT_TRUE(UserFileOpen);
    // One read is let through, so the first record arrives and the second read fails. The entry
    // already collected must survive.
    fakedos::FailReads("TQUSERS.DAT", platform::CriticalReadFault, 1);

    const int exitCode = fakedos::ExitCodeOf([] { CollectUserBirthdays(); });

    EXPECT_EQ(exitCode, platform::CriticalReadFault);
    EXPECT_EQ(fakedos::StandardOutput().rfind("Runtime error 161 at ", 0), 0u) << fakedos::StandardOutput();
    EXPECT_EQ(fakedos::StandardError(), "tqtoday: TQUSERS.DAT: read fault (run-time error 161)\n");
    EXPECT_EQ(Texts(BirthdayList), (Strings{"19XX JOHN DOE, user of Example BBS!"}));
}

TEST_F(UserFileTest, AnEmptyFileOnlyShowsTheProgressLine) {
    Collect("");

    EXPECT_EQ(dayfixture::ScreenLines(), (Strings{"Reading TQUSERS.DAT!"}));
    EXPECT_TRUE(Texts(BirthdayList).empty());
    // An empty file is recognised as ended before a read is tried, yet it is still closed once.
    EXPECT_EQ(CallCount(CallKind::Read), 0u);
    EXPECT_EQ(CallCount(CallKind::Close), 1u);
    EXPECT_FALSE(runtime::IoPending());
}

TEST_F(UserFileTest, LongEntriesAreCutWholeAt78) {
    const std::string name(70, 'N');
    core::Options.BoardName.Assign("The Board");
    Collect(UserRecordBytes(name, "07/04/61") + UserRecordBytes("JO", "07/04/61"));

    const std::string whole = "19XX " + name + ", user of The Board!";
    // The first entry would be 5 + 70 + 20 = 95 characters; cut at 78 it ends in ", u". The second
    // shows that the cut does not carry over to the next entry.
    EXPECT_EQ(Texts(BirthdayList), (Strings{whole.substr(0, 78), "19XX JO, user of The Board!"}));
}

// Names are typed by callers: the codes a caller's terminal acts on (below
// 32, and 127) are left out of the entry, every other byte stays.
TEST_F(UserFileTest, ControlCodesInANameAreLeftOut) {
    // Only the code itself goes: ESC disappears while the "[2J" behind it stays as plain text. The
    // case with a NUL passes its length, 6, since a plain literal would end at the NUL.
    const struct {
        const char* what;
        std::string name;
        std::string shown;
    } cases[] = {
        {"ESC sequences", "\x1b[2JEVE\x1b[5;1H", "[2JEVE[5;1H"},
        {"the board's control codes", "\x02MAL\x03\x10LORY", "MALLORY"},
        {"CR LF and a fake line", "BOB\r\n19XX FAKE", "BOB19XX FAKE"},
        {"tab, NUL, DEL", std::string("A\tB\0C\x7f", 6), "ABC"},
        {"printable and CP437 letters", " ~Jos\x82 \x80\xff", " ~Jos\x82 \x80\xff"},
        {"nothing but codes", "\x1b\x01\x1f", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dayfixture::ResetDay(7, 4, 0);
        core::Options.IncludeUserBirthdays = true;
        core::Options.BoardName.Assign("BBS");
        Collect(UserRecordBytes(c.name, "07/04/61"));
        EXPECT_EQ(Texts(BirthdayList), (Strings{"19XX " + c.shown + ", user of BBS!"}));
    }
}

// The codes left out take no room: the entry's 78 characters are all shown.
TEST_F(UserFileTest, LeftOutCodesTakeNoRoomInTheEntry) {
    std::string name;
    // The name is 100 bytes, which still ends before the birth date at offset 105. Shown, it is 50
    // characters and the entry 5 + 50 + 20 = 75, under the limit; with the codes counted it would
    // be 125 and be cut.
    for (int i = 0; i < 50; ++i) name += "\x1bX";
    core::Options.BoardName.Assign("The Board");
    Collect(UserRecordBytes(name, "07/04/61"));
    EXPECT_EQ(Texts(BirthdayList), (Strings{"19XX " + std::string(50, 'X') + ", user of The Board!"}));
}

TEST_F(UserFileTest, ABirthDateLengthPastTheRecordEndStillGivesItsKey) {
    std::string record = UserRecordBytes("LONG DATE", "07/04/61");
    record[BirthDateOffset] = static_cast<char>(255);
    // The second record shows that the oversized length does not shift where the next record
    // begins.
    Collect(record + UserRecordBytes("NEXT", "07/04/61"));

    EXPECT_EQ(Texts(BirthdayList),
              (Strings{"19XX LONG DATE, user of Example BBS!", "19XX NEXT, user of Example BBS!"}));
}

TEST_F(UserFileTest, WithoutTheSwitchTheFileIsNeverRead) {
    core::Options.IncludeUserBirthdays = false;
    fakedos::PutFile("TQUSERS.DAT", UserRecordBytes("JOHN DOE", "07/04/61"));
    dayfixture::OpenUserFile();
    ASSERT_TRUE(UserFileOpen);
    // Forgets the open, so that the empty call list below speaks for the collection alone.
    fakedos::ClearCalls();

    CollectUserBirthdays();

    EXPECT_TRUE(fakedos::Calls().empty());
    EXPECT_TRUE(Texts(BirthdayList).empty());
    EXPECT_TRUE(dayfixture::ScreenLines().empty());
    EXPECT_TRUE(UserFile.open) << "the exit procedure closes it";
}

TEST_F(UserFileTest, WithoutAUserFileNothingIsPrinted) {
    // No file was put on the disk, so the open fails. OpenUserFile takes the I/O result itself,
    // which leaves none pending for the collection.
    dayfixture::OpenUserFile();
    ASSERT_FALSE(UserFileOpen);
    fakedos::ClearCalls();

    CollectUserBirthdays();

    EXPECT_TRUE(fakedos::Calls().empty());
    EXPECT_TRUE(Texts(BirthdayList).empty());
    EXPECT_TRUE(dayfixture::ScreenLines().empty());
    EXPECT_FALSE(runtime::IoPending());
}

// The run's order: users first, then the events file's B lines, all within
// the list's 50 entries.
TEST_F(UserFileTest, UserBirthdaysComeFirstAndCountTowardsTheFifty) {
    std::string users;
    Strings expected;
    for (int i = 1; i <= 48; ++i) {
        const std::string name = "USER " + std::to_string(i);
        users += UserRecordBytes(name, "07/04/61");
        expected.push_back("19XX " + name + ", user of Example BBS!");
    }
    // 48 users leave room for two more entries, so "File three" is dropped. The S line after it
    // still reaches the event list: a full birthday list does not stop the reading.
    Collect(users);
    ASSERT_EQ(dayfixture::PutAndOpenEventsFile(
                  dayfixture::CrLfLines({"B0704File one", "B0704File two", "B0704File three", "S0704Event"})),
              0);
    CollectFileEntries();

    expected.push_back("File one");
    expected.push_back("File two");
    EXPECT_EQ(Texts(BirthdayList), expected);
    EXPECT_EQ(Texts(EventList), (Strings{"Event"}));
    EXPECT_EQ(dayfixture::ScreenLines(), (Strings{"Reading TQUSERS.DAT!", "Reading TODAY.JUL!"}));
}

}  // namespace
}  // namespace sources
