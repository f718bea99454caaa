/*
 * Checks how a tool ends its report: FinishOutput gets the exit code so far and the code for a
 * failed write, and returns the higher one if the output stream failed. The fixed form of error
 * and version lines is checked too.
 */
#include "toolkit/tool_output.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <streambuf>

#include "toolkit/tool_messages.h"

namespace toolkit {
namespace {

// A standard output that takes nothing: every write fails.
class ClosedOutput : public std::streambuf {
protected:
    // No buffer is set up, so the first character written lands here, and the end-of-file answer
    // puts the stream into its failed state.
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(ToolOutputTest, AReportWrittenWholeKeepsItsExitCode) {
    std::ostringstream out;
    std::ostringstream err;
    out << "TODAY.JUL: 1 line\n";
    EXPECT_EQ(FinishOutput("tqcheck", out, err, 1, 2), 1);
    EXPECT_EQ(err.str(), "");
}

TEST(ToolOutputTest, AReportThatCouldNotBeWrittenIsSaidAndFails) {
    ClosedOutput closed;
    std::ostream out(&closed);
    std::ostringstream err;
    out << "TODAY.JUL: 1 line\n";
    EXPECT_EQ(FinishOutput("tqcheck", out, err, 1, 2), 2);
    // Compares the beginning alone, since the reason in the brackets is left open.
    EXPECT_EQ(err.str().rfind("tqcheck: standard output: cannot write (", 0), 0u) << err.str();
    // A higher exit code stays.
    err.str("");
    // The stream is still failed from the write above, so nothing has to be written again.
    EXPECT_EQ(FinishOutput("tqcheck", out, err, 3, 2), 3);
    EXPECT_NE(err.str(), "");
}

TEST(ToolMessagesTest, ErrorAndVersionLines) {
    EXPECT_EQ(ErrorLine("tqimport", "cal.txt", "cannot read (DOS error 2: file not found)"),
              "tqimport: cal.txt: cannot read (DOS error 2: file not found)");
    EXPECT_EQ(ErrorLine("tqimport", "no calendar file named"), "tqimport: no calendar file named");
    EXPECT_TRUE(std::regex_match(VersionLine("tqcheck"), std::regex(R"(tqcheck \(TQTODAY\) \d+\.\d+\.\d+)")))
        << VersionLine("tqcheck");
}

}  // namespace
}  // namespace toolkit
