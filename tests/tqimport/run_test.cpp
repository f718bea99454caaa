/*
 * Checks the exit code and the exact output of command lines that import nothing: wrong arguments,
 * help, version and an unreadable calendar. Tests call Run, which passes the arguments and the
 * fixture's two string streams to RunTqImport. The streams hold one call's text at a time, so
 * assertions must come before the next Run.
 */
#include "tqimport/run.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/fake_dos.h"
#include "support/run_state.h"

namespace tqimport {
namespace {

constexpr const char* UsageLine = "usage: tqimport [--kind S|B|R] [--into DIR] FILE...\n";

class RunTqImportTest : public ::testing::Test {
protected:
    void SetUp() override { runstate::ResetRunState(); }

    // Empties both streams first, so calls made in a loop don't see earlier text.
    int Run(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        return RunTqImport(args, out, err);
    }

    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(RunTqImportTest, WrongArgumentsNameWhatIsWrongAndGiveTheUsageLine) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // A trailing "--kind" lacks a value, while "--kind=" has an empty one, so its message ends
    // right after "not ".
    const Case cases[] = {
        {{"--verbose", "cal"}, "tqimport: --verbose: unknown option\n"},
        {{"cal", "--kind"}, "tqimport: --kind: needs a value\n"},
        {{"--kind", "X", "cal"}, "tqimport: --kind: takes S, B or R, not X\n"},
        {{"--kind=", "cal"}, "tqimport: --kind: takes S, B or R, not \n"},
        {{}, "tqimport: no calendar file named\n"},
        {{"--kind", "B"}, "tqimport: no calendar file named\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), ExitFailed) << c.error;
        EXPECT_EQ(err.str(), std::string(c.error) + UsageLine);
        EXPECT_EQ(out.str(), "");
    }
}

TEST_F(RunTqImportTest, HelpAndVersionAnswerWithoutReadingAnything) {
    for (const char* help : {"--help", "-h"}) {
        EXPECT_EQ(Run({"no-such-calendar", help}), ExitDone);
        // rfind from position 0 can match only at the start, so 0 means the output begins with the
        // usage line.
        EXPECT_EQ(out.str().rfind(UsageLine, 0), 0u);
        for (const char* option : {"--kind", "--into", "--help", "--version"}) {
            EXPECT_NE(out.str().find(option), std::string::npos) << option;
        }
        EXPECT_EQ(err.str(), "");
    }
    EXPECT_EQ(Run({"--version"}), ExitDone);
    EXPECT_EQ(out.str().rfind("tqimport (TQTODAY) ", 0), 0u);
    EXPECT_TRUE(fakedos::Calls().empty());
}

TEST_F(RunTqImportTest, ACalendarThatCannotBeReadIsNamedWithTheReason) {
    EXPECT_EQ(Run({"--", "no-such-dir/--help"}), ExitFailed);
    // Comparing the whole text also shows that no usage line follows a failed read.
    EXPECT_EQ(err.str(),
              "tqimport: no-such-dir/--help: cannot read (DOS error 2: file not found); no month file changed\n");
}

}  // namespace
}  // namespace tqimport
