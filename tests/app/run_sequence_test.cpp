/*
 * Runs the whole TQTODAY program against a fake DOS and terminal, and checks what it leaves
 * behind: exit code, screen rows, file calls, file bytes and open handles. The fixture resets the
 * shared state; a test then lays out files, hands over a command tail and reads the recorded
 * calls. The expected order is parameters, user file, events file, then the plain and the colour
 * display file, so a failure shows in what was not opened or created. Foreseen failures halt with
 * exit code 0, failed file operations end with their run-time error number, and a break with 255.
 */
#include "app/run_sequence.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/run_options.h"
#include "display/display_writer.h"
#include "platform/command_tail.h"
#include "platform/dos_errors.h"
#include "platform/screen.h"
#include "runtime/io_result.h"
#include "runtime/open_mode.h"
#include "runtime/program_end.h"
#include "runtime/record_file.h"
#include "runtime/text_file.h"
#include "sharedfile/shared_driver.h"
#include "sources/events_file.h"
#include "sources/today_key.h"
#include "sources/user_file.h"
#include "support/day_fixture.h"
#include "support/fake_dos.h"
#include "support/fake_terminal.h"
#include "support/run_state.h"
#include "support/screen_rows.h"

namespace app {
namespace {

using fakedos::CallKind;
using fakedos::DosCall;

constexpr uint8_t ReadDenyNoneCode = 0x40;

using screentest::Padded;
using screentest::RowText;

using dayfixture::UserRecordBytes;

// An entry is a kind letter, month and day as four digits, then the text. S0705 must stay out of a
// run on 4 July. The blank before "The town founder" survives into the display files, while those
// before "Staff meeting" are dropped. The last byte is Ctrl-Z, the DOS mark for the end of a text.
const std::string JulyEvents = "S0704Independence Day\r\n"
                               "S0705Not today\r\n"
                               "B0704 The town founder was born\r\n"
                               "R0704     Staff meeting\r\n"
                               "\x1a";

// The handles that were opened or created and are not closed again.
std::vector<platform::DosHandle> HandlesLeftOpen() {
    // A handle number can be given out again after a close, so opens and closes are counted: two
    // opens and one close of the same number leave 1. Failed calls change nothing.
    std::map<platform::DosHandle, int> open;
    for (const DosCall& call : fakedos::Calls()) {
        if ((call.kind == CallKind::Open || call.kind == CallKind::Create) && call.result == 0) ++open[call.handle];
        if (call.kind == CallKind::Close && call.result == 0) --open[call.handle];
    }
    std::vector<platform::DosHandle> left;
    for (const auto& [handle, count] : open) {
        if (count != 0) left.push_back(handle);
    }
    return left;
}

std::vector<std::string> NamesOf(CallKind kind) {
    std::vector<std::string> names;
    for (const DosCall& call : fakedos::CallsOf(kind)) names.push_back(call.name);
    return names;
}

class RunSequenceTest : public ::testing::Test {
protected:
    // The table tests call this again for each case, so that one run's files, calls and options do
    // not reach the next.
    void SetUp() override { runstate::ResetRunState(); }

    static int Run(const std::string& tail) {
        platform::SetCommandTail(tail);
        return fakedos::ExitCodeOf([] { RunTqToday(); });
    }
};

// Blanks and a tab count as no parameters. Both files are there, so the lack of file calls comes
// from the early end and not from anything missing; just the DOS version may be asked for.
TEST_F(RunSequenceTest, NoParametersShowsTheUsageAndTouchesNoFile) {
    fakedos::PutFile("TODAY.JUL", JulyEvents);
    fakedos::PutFile("TQUSERS.DAT", UserRecordBytes("JOHN DOE", "07/04/60"));

    EXPECT_EQ(Run("  \t "), 0);

    EXPECT_EQ(RowText(2).substr(0, 57), "\xBA  >>>>>>>>>>>>>>  TORVANEX BBS TODAY  <<<<<<<<<<<<<<<  \xBA");
    EXPECT_EQ(RowText(10), Padded("You did NOT execute TQTODAY with command line parameters.  The below command"));
    EXPECT_EQ(RowText(23), Padded("Press your favorite key to continue... "));
    for (const DosCall& call : fakedos::Calls()) {
        EXPECT_TRUE(call.kind == CallKind::Version) << "a file call: " << static_cast<int>(call.kind);
    }
    EXPECT_TRUE(platform::FakeTerminalClosed());
}

struct HaltCase {
    const char* what;
    std::string tail;
    uint8_t month;
    std::vector<std::string> lines;  // the kind's first lines, from row 11
    // Places the halting line too: with 4 it is expected at row 11 + 4 = 15, even where "lines"
    // gives just the first one or two. The rows between go unchecked.
    int linesOfKind;
    bool julyIsDevice = false;  // TODAY.JUL is a character device holding the July lines
};

// Some cases fix which check wins. With neither /O nor /S the output name is reported; with
// everything off in March the missing file is reported, so the events file is looked for before
// the switches are weighed.
TEST_F(RunSequenceTest, ForeseenFailuresHaltWithExitCodeZeroAndCreateNothing) {
    const HaltCase cases[] = {
        {"no /O and no /S", "hello there", 7, {"No output file name given!"}, 4},
        {"no /O", "/S Board", 7, {"No output file name given!"}, 4},
        {"/O without a value", "/S Board /O", 7, {"No output file name given!"}, 4},
        {"no /S", "/O X", 7, {"Your Bulletin Board name was not given!"}, 4},
        {"/S without words", "/O X /S", 7, {"Your Bulletin Board name was not given!"}, 4},
        {"missing events file in March", "/O X /S Board", 3, {"TODAY.MAR not found!", "TODAY.MAR must be in"}, 4},
        {"events file in July that is a device",
         "/O X /S Board",
         7,
         {"TODAY.JUL not found!", "TODAY.JUL must be in"},
         4,
         true},
        {"missing events file, everything off",
         "/O X /S Board /G /H /R",
         3,
         {"TODAY.MAR not found!", "TODAY.MAR must be in"},
         4},
        {"everything off",
         "/O X /S Board /G /H /R",
         7,
         {"There is nothing to write!", "You have everything switched off!"},
         2},
    };
    for (const HaltCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fakedos::SetDate(c.month, 15, 1);
        // July's file only: in March the month's file is missing.
        fakedos::PutFile("TODAY.JUL", JulyEvents);
        // The device holds the same usable lines, so the halt can come just from its being a
        // device.
        if (c.julyIsDevice) fakedos::PutDevice("TODAY.JUL", JulyEvents);
        fakedos::PutFile("TQUSERS.DAT", UserRecordBytes("JOHN DOE", "07/15/60"));
        // Display files of an earlier run must keep their bytes, as a halt comes before either is
        // created.
        fakedos::PutFile("X.BBS", "earlier plain");
        fakedos::PutFile("X.CLR", "earlier colour");

        EXPECT_EQ(Run(c.tail), 0);

        EXPECT_EQ(RowText(10), Padded("Reading Parameters!"));
        int row = 11;
        for (const std::string& line : c.lines) EXPECT_EQ(RowText(row++), Padded(line));
        EXPECT_EQ(RowText(11 + c.linesOfKind), Padded("TQTODAY Halting!"));
        EXPECT_EQ(platform::FakeTerminalBells(), 1);

        EXPECT_TRUE(fakedos::CallsOf(CallKind::Create).empty());
        EXPECT_EQ(fakedos::FileBytes("X.BBS"), "earlier plain");
        EXPECT_EQ(fakedos::FileBytes("X.CLR"), "earlier colour");
        EXPECT_TRUE(HandlesLeftOpen().empty());
        EXPECT_EQ(runtime::DosOpenMode, runtime::DefaultOpenMode);
    }
}

// The user file exists, so an open would be recorded; the empty list shows that the missing board
// name stops the run first.
TEST_F(RunSequenceTest, NamesAreCheckedBeforeTheUserFileIsOpened) {
    fakedos::PutFile("TODAY.JUL", JulyEvents);
    fakedos::PutFile("TQUSERS.DAT", UserRecordBytes("JOHN DOE", "07/04/60"));

    EXPECT_EQ(Run("/O X"), 0);

    EXPECT_TRUE(fakedos::CallsOf(CallKind::Open).empty());
}

// The user file is opened before the events file, even though no /U asks for its records.
TEST_F(RunSequenceTest, OpensTheUserFileAndTheEventsFileForReadingWithOthersAllowed) {
    fakedos::PutFile("TODAY.JUL", JulyEvents);
    fakedos::PutFile("TQUSERS.DAT", UserRecordBytes("JOHN DOE", "07/04/60"));

    EXPECT_EQ(Run("/O X /S Board"), 0);

    const std::vector<DosCall> opens = fakedos::CallsOf(CallKind::Open);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[0].name, "TQUSERS.DAT");
    EXPECT_EQ(opens[0].accessCode, ReadDenyNoneCode);
    EXPECT_EQ(opens[0].result, 0);
    EXPECT_EQ(opens[1].name, "TODAY.JUL");
    EXPECT_EQ(opens[1].accessCode, ReadDenyNoneCode);
    EXPECT_EQ(runtime::DosOpenMode, runtime::DefaultOpenMode);
    // The flag stays true after the exit procedure has closed the handle, so it tells that the
    // open succeeded, not that the file is open now.
    EXPECT_TRUE(sources::UserFileOpen);
    // Without /U the user file is never read, and the exit procedure closes it.
    for (const DosCall& read : fakedos::CallsOf(CallKind::Read)) EXPECT_NE(read.handle, opens[0].handle);
    EXPECT_TRUE(HandlesLeftOpen().empty());
}

// /U asks for the users' birthdays, yet a missing file just leaves them out: the B entry of
// TODAY.JUL is still written under its heading.
TEST_F(RunSequenceTest, MissingUserFileIsNoError) {
    fakedos::PutFile("TODAY.JUL", JulyEvents);

    EXPECT_EQ(Run("/O X /S Board /U"), 0);

    EXPECT_FALSE(sources::UserFileOpen);
    EXPECT_EQ(fakedos::CallsOf(CallKind::Open)[0].result, platform::DosFileNotFound);
    EXPECT_EQ(fakedos::FileBytes("X.BBS"),
              "HISTORICAL EVENTS ON THIS DATE!\r\n*******************************\r\nIndependence Day\r\n"
              "\r\nBIRTHDAYS ON THIS DATE!\r\n***********************\r\n The town founder was born\r\n"
              "\r\nDAILY REMINDER!\r\n***************\r\nStaff meeting\r\n");
    EXPECT_EQ(runtime::DosOpenMode, runtime::DefaultOpenMode);
}

// JOHN DOE's birthday matches the date, so his line would show if the device were read.
TEST_F(RunSequenceTest, UserFileThatIsADeviceIsPassedOverAsAMissingOne) {
    fakedos::PutFile("TODAY.JUL", JulyEvents);
    fakedos::PutDevice("TQUSERS.DAT", UserRecordBytes("JOHN DOE", "07/04/60"));

    EXPECT_EQ(Run("/O X /S Board /U"), 0);

    EXPECT_FALSE(sources::UserFileOpen);
    EXPECT_EQ(fakedos::FileBytes("X.BBS").find("JOHN DOE"), std::string::npos);
    EXPECT_NE(fakedos::FileBytes("X.BBS").find("Independence Day"), std::string::npos);
    EXPECT_TRUE(HandlesLeftOpen().empty());
}

// "{" is 0x7B, one past "z"; a range check that is too wide would turn it into 0x5B, "[". Byte
// 0x82 lies above ASCII and must pass unchanged too.
TEST_F(RunSequenceTest, UpperCasesTheOutputNameLettersOnly) {
    fakedos::PutFile("TODAY.JUL", JulyEvents);

    EXPECT_EQ(Run("/O ab\x82z1-{q} /S Board"), 0);

    EXPECT_EQ(NamesOf(CallKind::Create), (std::vector<std::string>{"AB\x82Z1-{Q}.BBS", "AB\x82Z1-{Q}.CLR"}));
    EXPECT_EQ(core::Options.OutputName.View(), "AB\x82Z1-{Q}");
}

// ANN ROE's birthday is a day later and must not appear. JOHN DOE's year 60 is shown as 19XX, and
// his line comes before the B entry of TODAY.JUL. The quotes around the board's name are dropped.
TEST_F(RunSequenceTest, NightlyRunOnTheFourthOfJulyWritesBothDisplayFiles) {
    fakedos::PutFile("TODAY.JUL", JulyEvents);
    fakedos::PutFile("TQUSERS.DAT", UserRecordBytes("ANN ROE", "07/05/61") + UserRecordBytes("JOHN DOE", "07/04/60"));
    fakedos::PutFile("WELCOME2.BBS", "an earlier run's plain file, longer than today's will be ..........");

    EXPECT_EQ(Run("/O welcome2 /S \"My Board\" /U"), 0);

    EXPECT_EQ(NamesOf(CallKind::Open), (std::vector<std::string>{"TQUSERS.DAT", "TODAY.JUL"}));
    EXPECT_EQ(NamesOf(CallKind::Create), (std::vector<std::string>{"WELCOME2.BBS", "WELCOME2.CLR"}));
    EXPECT_EQ(fakedos::FileBytes("WELCOME2.BBS"), "HISTORICAL EVENTS ON THIS DATE!\r\n"
                                                  "*******************************\r\n"
                                                  "Independence Day\r\n"
                                                  "\r\n"
                                                  "BIRTHDAYS ON THIS DATE!\r\n"
                                                  "***********************\r\n"
                                                  "19XX JOHN DOE, user of My Board!\r\n"
                                                  " The town founder was born\r\n"
                                                  "\r\n"
                                                  "DAILY REMINDER!\r\n"
                                                  "***************\r\n"
                                                  "Staff meeting\r\n");
    // ANSI colour sequences: bold white for headings and bold cyan for entries, both on black,
    // then the reset.
    const std::string heading = "\x1b[37;40;1m";
    const std::string entry = "\x1b[36;40;1m";
    const std::string reset = "\x1b[00;40m";
    // Each heading line and each entry starts with its own sequence, but the reset comes once a
    // section, after the last entry's text and before its line end. JOHN DOE's line therefore has
    // no reset, and the blank lines between sections carry no sequence.
    EXPECT_EQ(fakedos::FileBytes("WELCOME2.CLR"),
              heading + "HISTORICAL EVENTS ON THIS DATE!\r\n" + heading + "*******************************\r\n" +
                  entry + "Independence Day" + reset + "\r\n" + "\r\n" + heading + "BIRTHDAYS ON THIS DATE!\r\n" +
                  heading + "***********************\r\n" + entry + "19XX JOHN DOE, user of My Board!\r\n" + entry +
                  " The town founder was born" + reset + "\r\n" + "\r\n" + heading + "DAILY REMINDER!\r\n" + heading +
                  "***************\r\n" + entry + "Staff meeting" + reset + "\r\n");

    // The closing screen ends the run.
    EXPECT_EQ(platform::CellAt(5, 6).attribute, 0x17);
    EXPECT_EQ(platform::CellAt(3, 5).attribute, 0x67);
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 24);
    EXPECT_EQ(platform::FakeTerminalBells(), 0);
    EXPECT_TRUE(fakedos::StandardOutput().empty());
    EXPECT_TRUE(HandlesLeftOpen().empty());
}

TEST_F(RunSequenceTest, ExitProcedureClosesTheFilesThenPutsBackThePreviousOne) {
    // Static, because the procedure below captures nothing and yet must reach them; they keep
    // their values between runs, so they are cleared by hand.
    static std::vector<DosCall> callsSeenByPrevious;
    static int previousRan;
    callsSeenByPrevious.clear();
    previousRan = 0;
    runtime::ExitProc = [] {
        ++previousRan;
        callsSeenByPrevious = fakedos::Calls();
    };
    fakedos::PutFile("TODAY.JUL", JulyEvents);
    fakedos::PutFile("TQUSERS.DAT", UserRecordBytes("JOHN DOE", "07/04/60"));

    // Everything off: the halt leaves the events file and the user file open
    // for the exit procedure.
    EXPECT_EQ(Run("/O X /S Board /G /H /R"), 0);

    EXPECT_EQ(previousRan, 1);
    EXPECT_EQ(runtime::ExitProc, nullptr);
    // By the time the earlier procedure ran, everything was closed.
    EXPECT_EQ(callsSeenByPrevious.size(), fakedos::Calls().size());
    EXPECT_TRUE(HandlesLeftOpen().empty());
}

TEST_F(RunSequenceTest, CloseAllFilesClosesAllThreeFilesAndDiscardsTheErrors) {
    fakedos::PutFile("TODAY.JUL", JulyEvents);
    fakedos::PutFile("TQUSERS.DAT", UserRecordBytes("JOHN DOE", "07/04/60"));
    sharedfile::AssignShared(sources::EventsFile, "TODAY.JUL");
    runtime::ResetText(sources::EventsFile);
    sharedfile::AssignShared(display::OutputFile, "X.BBS");
    runtime::RewriteText(display::OutputFile);
    runtime::WriteString(display::OutputFile, "kept");
    runtime::AssignRecordFile(sources::UserFile, "TQUSERS.DAT", sources::UserRecordSize);
    runtime::ResetRecordFile(sources::UserFile);
    // Catches an error from the setup, without which the count of three handles would mean
    // nothing.
    ASSERT_EQ(runtime::IoResult(), 0);
    ASSERT_EQ(HandlesLeftOpen().size(), 3u);

    CloseAllFiles();

    EXPECT_TRUE(HandlesLeftOpen().empty());
    EXPECT_EQ(fakedos::CallsOf(CallKind::Close).size(), 3u);
    // Nothing closed or flushed the file by hand, so the text must have reached it by the time
    // CloseAllFiles returns.
    EXPECT_EQ(fakedos::FileBytes("X.BBS"), "kept");
    EXPECT_FALSE(runtime::IoPending());

    // Again, with nothing open: every close fails, and nothing is left pending.
    fakedos::ClearCalls();
    CloseAllFiles();
    // A file that is not open is turned down before DOS is called, so no close is recorded.
    EXPECT_TRUE(fakedos::CallsOf(CallKind::Close).empty());
    EXPECT_FALSE(runtime::IoPending());
}

struct FailureCase {
    const char* what;
    std::string tail;
    std::function<void()> arrange;
    int exitCode;
    std::string message;  // the standard output's start
    std::vector<std::string> created;
    std::string explanation;  // the line on the standard error
};

// The created lists show how far each run got: a failed read of the events file or a cut user file
// ends it before any display file, while a read-only X.CLR fails after X.BBS exists. The error
// number is padded to three digits on the standard output, 003, but plain in the explanation, 3.
TEST_F(RunSequenceTest, FailedFileOperationsEndWithTheRunTimeErrorAndCloseEverything) {
    const FailureCase cases[] = {
        {"events file read fails",
         "/O X /S Board",
         [] { fakedos::FailReads("TODAY.JUL", platform::CriticalReadFault); },
         161,
         "Runtime error 161 at ",
         {},
         "tqtoday: TODAY.JUL: read fault (run-time error 161)\n"},
        {"display file directory missing",
         "/O nodir\\x /S Board",
         [] {},
         3,
         "Runtime error 003 at ",
         {},
         "tqtoday: NODIR\\X.BBS: path not found (run-time error 3)\n"},
        {"colour file read-only",
         "/O X /S Board",
         [] { fakedos::SetReadOnly("X.CLR"); },
         5,
         "Runtime error 005 at ",
         {"X.BBS"},
         "tqtoday: X.CLR: access denied (run-time error 5)\n"},
        {"user file cut short",
         "/O X /S Board /U",
         [] { fakedos::PutFile("TQUSERS.DAT", UserRecordBytes("JOHN DOE", "07/04/60") + "partial"); },
         100,
         "Runtime error 100 at ",
         {},
         "tqtoday: TQUSERS.DAT: the file ends in the middle of a record (run-time error 100)\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        fakedos::PutFile("TODAY.JUL", JulyEvents);
        fakedos::PutFile("TQUSERS.DAT", UserRecordBytes("JOHN DOE", "07/04/60"));
        // Must come after the files are laid out, since one case replaces TQUSERS.DAT with one
        // full record and 7 bytes more.
        c.arrange();

        EXPECT_EQ(Run(c.tail), c.exitCode);

        const std::string& out = fakedos::StandardOutput();
        EXPECT_EQ(out.substr(0, c.message.size()), c.message);
        // The 12 is 4 + 1 + 4 for the address, 1 for the full stop and 2 for CR LF. "Runtime error
        // 003 at " has 21 characters, so the whole is 33 long with the colon at index 25.
        ASSERT_EQ(out.size(), c.message.size() + 12);  // SSSS:OOOO. CR LF
        EXPECT_EQ(out.substr(out.size() - 3), ".\r\n");
        EXPECT_EQ(out[c.message.size() + 4], ':');
        EXPECT_EQ(fakedos::StandardError(), c.explanation);
        std::vector<std::string> created;
        for (const DosCall& call : fakedos::CallsOf(CallKind::Create)) {
            // A refused create is a call as well, so the result decides.
            if (call.result == 0) created.push_back(call.name);
        }
        EXPECT_EQ(created, c.created);
        EXPECT_TRUE(HandlesLeftOpen().empty());
        EXPECT_EQ(platform::FakeTerminalBells(), 0);
    }
}

// The break is set before the run starts and takes effect at a file call. The parameters and the
// events file are good, so without it the run would go on to write both display files.
TEST_F(RunSequenceTest, CtrlCDuringAFileCallEndsWithExitCode255AndNoMessage) {
    fakedos::PutFile("TODAY.JUL", JulyEvents);
    fakedos::PressBreak();

    EXPECT_EQ(Run("/O X /S Board"), 255);

    EXPECT_TRUE(fakedos::StandardOutput().empty());
    EXPECT_TRUE(fakedos::CallsOf(CallKind::Create).empty());
    EXPECT_TRUE(platform::FakeTerminalClosed());
}

}  // namespace
}  // namespace app
