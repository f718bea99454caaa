/*
 * Checks what CheckUserFile reports for user files put in the fake DOS: the records whose birth
 * date can match no day, the count of whole records, a part left over at the end, and the error
 * code when opening or reading fails. Files are built from records of 315 bytes, zero but for the
 * birth date.
 */
#include "tqcheck/user_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/io_result.h"
#include "support/fake_dos.h"
#include "support/run_state.h"

namespace tqcheck {
namespace {

// Replaces as many bytes as the date has, so the record keeps its 315 bytes and those after it
// stay in their places. An empty date leaves a length of 0.
std::string Record(std::string_view birthDate) {
    std::string record(315, '\0');
    record[105] = static_cast<char>(birthDate.size());
    record.replace(106, birthDate.size(), birthDate);
    return record;
}

class UserChecksTest : public ::testing::Test {
protected:
    void SetUp() override { runstate::ResetRunState(); }
};

TEST_F(UserChecksTest, BirthDatesThatNeverMatchADayAreNamedByRecord) {
    // Characters 1-2 and 4-5 make the key; what stands in 3 and after 5 is the board's own.
    const std::vector<std::pair<std::string, bool>> dates = {
        {"07/04/61", true},  {"02-29", true},     {"12.31.1999", true}, {"", false},         {"7/4/61", false},
        {"13/01/80", false}, {"02/30/70", false}, {"00/10/80", false},  {"07/00/80", false}, {"ab/cd/ef", false},
    };
    std::string file;
    // All dates go into one file, so the record number is the place in the table plus one. The
    // three good dates come first, and records 4 to 10 must be named.
    for (const auto& [date, matches] : dates) file += Record(date);
    fakedos::PutFile("TQUSERS.DAT", file);

    const UserFileReport report = CheckUserFile("TQUSERS.DAT");
    EXPECT_EQ(report.error, 0);
    EXPECT_EQ(report.records, dates.size());
    EXPECT_FALSE(report.endsInRecord);
    std::vector<size_t> named;
    for (const Finding& finding : report.findings) named.push_back(finding.line);
    std::vector<size_t> expected;
    for (size_t i = 0; i < dates.size(); ++i) {
        if (!dates[i].second) expected.push_back(i + 1);
    }
    EXPECT_EQ(named, expected);
    // The second finding belongs to record 5. In 7/4/61 characters 1-2 are \"7/\" and 4-5 are
    // \"/6\", so no key comes out, although a person can read the date.
    EXPECT_EQ(report.findings[1].text,
              "birth date '7/4/61' can never match a day: the user's birthday is never listed");
}

// The first file is 315 + 314 = 629 bytes long, a single byte short of two records: one counts and
// the rest is reported as a part.
TEST_F(UserChecksTest, SizeAgainstWholeRecordsAndTheWayItIsOpened) {
    fakedos::PutFile("TQUSERS.DAT", Record("07/04/61") + std::string(314, ' '));
    UserFileReport report = CheckUserFile("TQUSERS.DAT");
    EXPECT_EQ(report.error, 0);
    EXPECT_EQ(report.records, 1u);
    EXPECT_TRUE(report.endsInRecord);
    // Read only, others may read and write, and closed again.
    const auto opens = fakedos::CallsOf(fakedos::CallKind::Open);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].accessCode, 0x40);
    EXPECT_EQ(fakedos::CallsOf(fakedos::CallKind::Close).size(), 1u);
    EXPECT_FALSE(runtime::IoPending());

    // An empty file has no records and no part of one, so it must not be mistaken for a file that
    // was cut off.
    fakedos::PutFile("TQUSERS.DAT", "");
    report = CheckUserFile("TQUSERS.DAT");
    EXPECT_EQ(report.records, 0u);
    EXPECT_FALSE(report.endsInRecord);

    // Two whole records, so the error can come only from the read that fails and not from the
    // size.
    fakedos::PutFile("TQUSERS.DAT", Record("07/04/61") + Record("07/05/61"));
    fakedos::FailReads("TQUSERS.DAT", 161, 1);
    EXPECT_EQ(CheckUserFile("TQUSERS.DAT").error, 161);
    EXPECT_EQ(CheckUserFile("NOUSERS.DAT").error, 2);
}

}  // namespace
}  // namespace tqcheck
