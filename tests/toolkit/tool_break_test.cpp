#include "toolkit/tool_break.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

#include "platform/dos_services.h"
#include "support/fake_dos.h"
#include "support/run_state.h"

namespace toolkit {
namespace {

// A standard output that keeps what was written and counts its flushes.
class CountedFlushes : public std::stringbuf {
public:
    int flushes = 0;

protected:
    int sync() override {
        ++flushes;
        return std::stringbuf::sync();
    }
};

// A file call, at which a pending break is acted on.
void FileCall() {
    platform::DosHandle handle;
    static_cast<void>(platform::OpenHandle("NOFILE.DAT", platform::AccessRead, handle));
}

class ToolBreakTest : public ::testing::Test {
protected:
    void SetUp() override { runstate::ResetRunState(); }
    void TearDown() override { runstate::ResetRunState(); }
};

TEST_F(ToolBreakTest, ABreakRunsTheCleanUpFlushesAndSaysItOnce) {
    CountedFlushes kept;
    std::ostream out(&kept);
    std::ostringstream err;
    int cleanUps = 0;
    {
        const BreakEnding ending("tqimport", "interrupted; nothing half done", out, err, [&] {
            ++cleanUps;
            // The clean-up comes before the line that says the break.
            err << "[clean-up]";
        });
        out << "TODAY.JUL: 1 line added";
        fakedos::PressBreak();
        EXPECT_EQ(fakedos::ExitCodeOf(FileCall), platform::BreakExitCode);
        EXPECT_EQ(cleanUps, 1);
        EXPECT_GE(kept.flushes, 1);
        EXPECT_EQ(kept.str(), "TODAY.JUL: 1 line added");
        EXPECT_EQ(err.str(), "[clean-up]tqimport: interrupted; nothing half done\n");
    }
    // Once the ending is over, a break ends the process with nothing said
    // and nothing of the run used.
    err.str("");
    fakedos::PressBreak();
    EXPECT_EQ(fakedos::ExitCodeOf(FileCall), platform::BreakExitCode);
    EXPECT_EQ(cleanUps, 1);
    EXPECT_EQ(err.str(), "");
}

TEST_F(ToolBreakTest, WithoutACleanUpTheReportIsStillWrittenOut) {
    std::ostringstream out;
    std::ostringstream err;
    const BreakEnding ending("tqcheck", "interrupted", out, err);
    fakedos::PressBreak();
    EXPECT_EQ(fakedos::ExitCodeOf(FileCall), platform::BreakExitCode);
    EXPECT_EQ(err.str(), "tqcheck: interrupted\n");
    // No break pending, no ending.
    EXPECT_EQ(fakedos::ExitCodeOf(FileCall), -1);
}

}  // namespace
}  // namespace toolkit
