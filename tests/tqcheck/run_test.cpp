#include "tqcheck/run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/fake_dos.h"
#include "support/run_state.h"

namespace tqcheck {
namespace {

class RunTqCheckTest : public ::testing::Test {
protected:
    void SetUp() override { runstate::ResetRunState(); }

    int Run(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        return RunTqCheck(args, out, err);
    }

    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(RunTqCheckTest, ChecksEveryMonthFileFoundRegardlessOfCase) {
    fakedos::PutFile("today.jul", "S0704 fine\r\n");
    fakedos::PutFile("Today.Aug", "s0801 lower\r\nS0801 fine\r\n");
    fakedos::PutFile("TODAY.BAK", "s0801 not a month file\r\n");
    EXPECT_EQ(Run({}), ExitWarnings);
    EXPECT_EQ(out.str(), "TODAY.JUL: 1 line; entries: 1 S, 0 B, 0 R; days without any entry: 1-3, 5-31\n"
                         "TODAY.AUG:1: warning: type letter 's' in lower case: the line is never taken (write 'S')\n"
                         "TODAY.AUG: 2 lines; entries: 1 S, 0 B, 0 R; days without any entry: 2-31\n");
    EXPECT_EQ(err.str(), "");
}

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

TEST_F(RunTqCheckTest, NoMonthFileAndWrongOptionsAreErrors) {
    EXPECT_EQ(Run({}), ExitUnreadable);
    EXPECT_EQ(err.str(), "tqcheck: no events file (TODAY.JAN ... TODAY.DEC) in the current directory\n");
    EXPECT_EQ(Run({"--verbose"}), ExitUnreadable);
    EXPECT_EQ(err.str().rfind("tqcheck: unknown option --verbose\nusage: tqcheck [FILE...]", 0), 0u);
    EXPECT_EQ(Run({"--help"}), ExitClean);
    EXPECT_EQ(out.str().rfind("usage: tqcheck [FILE...]", 0), 0u);
}

}  // namespace
}  // namespace tqcheck
