/*
 * Runs the whole tqcheck command inside the test, with its arguments as a list and its two outputs
 * as strings, and checks the exit code together with the exact text. Without file names it goes
 * through the month files and the user file in the fake current directory; with names it checks
 * those alone. The tests differ mainly in which files they put there first. Several of them call
 * Run more than once, and each call starts with empty outputs while the files stay.
 */
#include "tqcheck/run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sources/today_key.h"
#include "support/fake_dos.h"
#include "support/run_state.h"

namespace tqcheck {
namespace {

class RunTqCheckTest : public ::testing::Test {
protected:
    void SetUp() override { runstate::ResetRunState(); }

    // Clears both streams first, so that out and err hold the text of the last call alone and can
    // be compared in full.
    int Run(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        return RunTqCheck(args, out, err);
    }

    std::ostringstream out;
    std::ostringstream err;
};

// Files are found in any mix of case but reported in upper case, in the order of the months. The
// line with the small s is among August's 2 lines but not among its entries; day 1 is filled by
// the second line, which leaves 2-31.
TEST_F(RunTqCheckTest, ChecksEveryMonthFileFoundRegardlessOfCase) {
    fakedos::PutFile("today.jul", "S0704 fine\r\n");
    fakedos::PutFile("Today.Aug", "s0801 lower\r\nS0801 fine\r\n");
    fakedos::PutFile("TODAY.BAK", "s0801 not a month file\r\n");
    EXPECT_EQ(Run({}), ExitWarnings);
    const std::string checked = "TODAY.JUL: 1 line; entries: 1 S, 0 B, 0 R; days without any entry: 1-3, 5-31\n"
                                "TODAY.AUG:1: warning: type letter 's' in lower case: the line is never taken (write "
                                "'S')\n"
                                "TODAY.AUG: 2 lines; entries: 1 S, 0 B, 0 R; days without any entry: 2-31\n";
    // Compares just the start, because warnings for the months that have no file come after it.
    EXPECT_EQ(out.str().substr(0, checked.size()), checked);
    EXPECT_EQ(out.str().find("TODAY.JUL: warning"), std::string::npos);
    EXPECT_EQ(err.str(), "");
}

// The file that exists is reported first, then the eleven missing ones from January to November,
// which makes 12 lines and puts November at index 11. February is given 29 days. The absent user
// file adds no line.
TEST_F(RunTqCheckTest, EachMissingMonthFileIsAWarningNamingItsDays) {
    fakedos::PutFile("TODAY.DEC", "S1225 fine\r\n");
    EXPECT_EQ(Run({}), ExitWarnings);
    std::vector<std::string> lines;
    std::istringstream shown(out.str());
    for (std::string line; std::getline(shown, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[1], "TODAY.JAN: warning: file not found: TQTODAY halts on days 1-31 of its month");
    EXPECT_EQ(lines[2], "TODAY.FEB: warning: file not found: TQTODAY halts on days 1-29 of its month");
    EXPECT_EQ(lines[11], "TODAY.NOV: warning: file not found: TQTODAY halts on days 1-30 of its month");
    // Files named on the command line are checked alone.
    EXPECT_EQ(Run({"TODAY.DEC"}), ExitClean);
}

// Lays out a record of 315 bytes with the birth date as a string that has its length in front: for
// 07/04/61, byte 105 holds 8 and bytes 106 to 113 the text. The rest stays zero.
std::string UserRecord(std::string_view birthDate) {
    std::string record(315, '\0');
    record[105] = static_cast<char>(birthDate.size());
    record.replace(106, birthDate.size(), birthDate);
    return record;
}

// All twelve month files are put first, so that none is warned about as missing. The date 02/30/70
// has the right form but names no day, and its warning carries the record's number, counted from
// 1.
TEST_F(RunTqCheckTest, TheUserFileIsCheckedWithTheMonthFiles) {
    for (uint16_t month = 1; month <= 12; ++month) {
        fakedos::PutFile(std::string(sources::MonthFileNameOf(month)), "; nothing\r\n");
    }
    fakedos::PutFile("TQUSERS.DAT", UserRecord("07/04/61") + UserRecord("02/30/70") + UserRecord("12/31/99"));
    EXPECT_EQ(Run({}), ExitWarnings);
    EXPECT_NE(out.str().find("TQUSERS.DAT: record 2: warning: birth date '02/30/70' can never match a day: the "
                             "user's birthday is never listed\nTQUSERS.DAT: 3 records\n"),
              std::string::npos);

    // A part of a record at the end: every night with /U ends in error 100.
    fakedos::PutFile("TQUSERS.DAT", UserRecord("07/04/61") + UserRecord("12/31/99") + std::string(100, 'x'));
    // The file now has 2 * 315 + 100 = 730 bytes: two whole records, which are counted, and a part
    // of a third, which is named in the error. This gives an exit code of its own and not the one
    // for warnings.
    EXPECT_EQ(Run({}), ExitErrors);
    EXPECT_NE(out.str().find("TQUSERS.DAT: error: the file ends in the middle of record 3 (records are 315 bytes): "
                             "every run with /U ends in run-time error 100\nTQUSERS.DAT: 2 records\n"),
              std::string::npos);
}

// The exit code follows the worst thing met. Empty days and a name without a month leave it clean,
// an entry for another month makes it a warning, and a file that cannot be read outweighs the
// warning from the file before it.
TEST_F(RunTqCheckTest, ExitCodesForCleanWarningAndUnreadable) {
    fakedos::PutFile("TODAY.JUL", "S0704 fine\r\n");
    fakedos::PutFile("EVENTS.TXT", "S0704 no month\r\n");
    EXPECT_EQ(Run({"TODAY.JUL"}), ExitClean);
    EXPECT_EQ(Run({"EVENTS.TXT"}), ExitClean);
    EXPECT_EQ(out.str(), "EVENTS.TXT: 1 line; entries: 1 S, 0 B, 0 R; no month checked (the name is not "
                         "TODAY.JAN to TODAY.DEC)\n");
    fakedos::PutFile("TODAY.AUG", "S0704 wrong month\r\n");
    EXPECT_EQ(Run({"TODAY.JUL", "TODAY.AUG"}), ExitWarnings);
    EXPECT_EQ(Run({"TODAY.AUG", "TODAY.SEP"}), ExitUnreadable);
    EXPECT_EQ(err.str(), "tqcheck: TODAY.SEP: cannot read (DOS error 2: file not found)\n");
}

TEST_F(RunTqCheckTest, FilesThatAreNoPlainFilesAreTakenAsTqTodayTakesThem) {
    // TQTODAY reads a device or a directory as a missing month file, and
    // passes over such a user file: each is a warning saying what it is.
    fakedos::PutFile("TODAY.DEC", "S1225 fine\r\n");
    // The device has a well-formed entry to offer, so if its contents were read after all, the
    // report would show 1 line for it; the test below looks for just that.
    fakedos::PutDevice("TODAY.JUL", "S0704 read for ever\r\n");
    fakedos::AddDirectory("TODAY.AUG");
    fakedos::PutDevice("TQUSERS.DAT", UserRecord("07/04/61"));
    EXPECT_EQ(Run({}), ExitWarnings);
    const std::string shown = out.str();
    EXPECT_NE(
        shown.find("TODAY.JUL: warning: a character device, not a plain file: TQTODAY reads it as missing and halts on "
                   "days 1-31 of its month\n"),
        std::string::npos);
    EXPECT_NE(shown.find("TODAY.AUG: warning: a directory, not a plain file: TQTODAY reads it as missing and halts on "
                         "days 1-31 of its month\n"),
              std::string::npos);
    // Each such file gets one warning that says what it is, and must not be listed a second time
    // as not found.
    EXPECT_EQ(shown.find("TODAY.JUL: warning: file not found"), std::string::npos);
    EXPECT_EQ(shown.find("TODAY.JUL: 1 line"), std::string::npos);
    EXPECT_NE(
        shown.find(
            "TQUSERS.DAT: warning: a character device, not a plain file: TQTODAY passes it over, as when there is "
            "none\n"),
        std::string::npos);
    EXPECT_EQ(shown.find("TQUSERS.DAT: 1 record"), std::string::npos);
    EXPECT_EQ(err.str(), "");

    // Named, it cannot be read, as a missing named file cannot.
    EXPECT_EQ(Run({"TODAY.JUL"}), ExitUnreadable);
    EXPECT_EQ(err.str(), "tqcheck: TODAY.JUL: cannot read (a character device, not a plain file: TQTODAY reads it as "
                         "a missing month file)\n");
    // No report line is written for the file, neither a count of lines nor a warning.
    EXPECT_EQ(out.str(), "");
}

// One month file is enough to turn the missing ones into warnings; with none at all the run ends
// as unreadable. Wrong options share that exit code.
TEST_F(RunTqCheckTest, NoMonthFileAndWrongOptionsAreErrors) {
    EXPECT_EQ(Run({}), ExitUnreadable);
    EXPECT_EQ(err.str(), "tqcheck: no events file (TODAY.JAN ... TODAY.DEC) in the current directory\n");
    for (const char* wrong : {"--verbose", "-x", "--help=yes"}) {
        EXPECT_EQ(Run({wrong}), ExitUnreadable) << wrong;
        // The message names the option without its value, so --help=yes appears as --help. Where
        // there is no equals sign, find gives npos and substr keeps the whole word.
        EXPECT_EQ(err.str(), std::string("tqcheck: ") + std::string(wrong).substr(0, std::string(wrong).find('=')) +
                                 ": unknown option\nusage: tqcheck [--help] [--version] [FILE...]\n");
        EXPECT_EQ(out.str(), "");
    }
}

// The file put here would give a warning, so a clean exit shows that it was not checked, even when
// its name stands before the option.
TEST_F(RunTqCheckTest, HelpAndVersionAnswerWithoutCheckingAnything) {
    fakedos::PutFile("TODAY.JUL", "s0704 lower\r\n");
    for (const char* help : {"--help", "-h"}) {
        EXPECT_EQ(Run({"TODAY.JUL", help}), ExitClean);
        // With a start position of 0, rfind looks for the text at the very beginning only, so the
        // usage line has to come first.
        EXPECT_EQ(out.str().rfind("usage: tqcheck [--help] [--version] [FILE...]\n", 0), 0u);
        EXPECT_NE(out.str().find("--version"), std::string::npos);
        EXPECT_EQ(err.str(), "");
    }
    EXPECT_EQ(Run({"--version"}), ExitClean);
    EXPECT_EQ(out.str().rfind("tqcheck (TQTODAY) ", 0), 0u);
    // After "--" an option's name is a file's.
    EXPECT_EQ(Run({"--", "--help"}), ExitUnreadable);
    EXPECT_EQ(err.str(), "tqcheck: --help: cannot read (DOS error 2: file not found)\n");
}

}  // namespace
}  // namespace tqcheck
