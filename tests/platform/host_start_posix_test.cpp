/*
 * Runs the process start inside the test process and checks its two visible results: the
 * parameters read back through ParamCount and ParamStr, and the signal dispositions. The fixture
 * saves those dispositions before each test and restores them afterwards, since they belong to the
 * whole process and would otherwise carry over into later tests.
 */
#include "platform/host_start.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include <signal.h>

#include "platform/break_check.h"
#include "platform/command_tail.h"

namespace platform {
namespace {

// The process start, with the signal dispositions it changes put back after.
class HostProcessStartTest : public ::testing::Test {
protected:
    // A null new action makes sigaction only report the current one. saved_[i] belongs to
    // Signals[i], so both loops must use the same order.
    void SetUp() override {
        for (size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], nullptr, &saved_[i]);
    }
    void TearDown() override {
        for (size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], &saved_[i], nullptr);
    }

    // Takes the arguments by value because argv needs writable char pointers. They point into the
    // strings of this copy, so the vector must not change once they are taken, and they end with
    // this call. The closing null is not counted in argc.
    static void Start(std::vector<std::string> arguments) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        StartHostProcess(static_cast<int>(arguments.size()), argv.data());
    }

    // Counts from 1, as parameter 0 is not one of the arguments.
    static std::vector<std::string> Parameters() {
        std::vector<std::string> parameters;
        for (int n = 1; n <= ParamCount(); ++n) parameters.push_back(ParamStr(n));
        return parameters;
    }

    static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    struct sigaction saved_[std::size(Signals)]{};
};

TEST_F(HostProcessStartTest, JoinsTheArgumentsAndSplitsThemTheDosWay) {
    // Arguments are joined and split again at blanks, so their original borders are lost: "/S" and
    // "My  Board" come back as three parameters, and the double blank yields no empty one.
    // Conversion goes by character, not byte: the three bytes of the euro sign become a single
    // "?".
    const struct {
        const char* what;
        std::vector<std::string> argv;
        std::vector<std::string> parameters;
    } cases[] = {
        {"no arguments", {"tqtoday"}, {}},
        {"plain arguments", {"tqtoday", "/O", "WELCOME2"}, {"/O", "WELCOME2"}},
        {"an argument with blanks splits", {"tqtoday", "/S", "My  Board"}, {"/S", "My", "Board"}},
        {"empty arguments vanish", {"tqtoday", "", "a", "", "b"}, {"a", "b"}},
        {"UTF-8 becomes CP437", {"tqtoday", "M\xC3\xBCller", "\xE2\x95\x94"}, {"M\x81ller", "\xC9"}},
        {"characters CP437 lacks become ?", {"tqtoday", "5\xE2\x82\xAC"}, {"5?"}},
        {"invalid UTF-8 passes unchanged", {"tqtoday", "M\xFCller", "\xC3"}, {"M\xFCller", "\xC3"}},
        {"quotes stay", {"tqtoday", "\"My Board\""}, {"\"My", "Board\""}},
    };
    // The start runs once per row in the same process, so each call must replace the parameters of
    // the row before.
    for (const auto& c : cases) {
        Start(c.argv);
        EXPECT_EQ(Parameters(), c.parameters) << c.what;
    }
}

TEST_F(HostProcessStartTest, InstallsTheBreakSignals) {
    Start({"tqtoday"});

    struct sigaction action{};
    // Neither the default nor ignored means that a handler is installed.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, nullptr, &action);
        EXPECT_NE(action.sa_handler, SIG_DFL) << "signal " << signal;
        EXPECT_NE(action.sa_handler, SIG_IGN) << "signal " << signal;
    }
    // With SIGPIPE ignored, a write to a closed pipe fails with an error instead of ending the
    // process.
    sigaction(SIGPIPE, nullptr, &action);
    EXPECT_EQ(action.sa_handler, SIG_IGN);
    EXPECT_FALSE(BreakPending());
}

}  // namespace
}  // namespace platform
