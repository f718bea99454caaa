/*
 * Drives the ends of a program (Halt, RunError, IoCheck and a break at a DOS call) against a fake
 * DOS and a fake terminal. Each ending runs inside fakedos::ExitCodeOf, which gives back the exit
 * code, so a test can go on to examine what was written. The exit procedures installed through
 * ExitProc call Note, which records in Log the state they found. The tests then compare Log, the
 * two output streams and the closed state of the terminal to establish the order of events.
 * Because all of this is global, the fixture resets it around each test.
 */
#include "runtime/program_end.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "runtime/io_result.h"
#include "runtime/record_file.h"
#include "support/fake_dos.h"
#include "support/fake_terminal.h"

namespace runtime {
namespace {

// What the exit procedures saw when they ran.
struct Seen {
    std::string name;
    // Taken from IoPending as the procedure starts, before the procedure sets a result of its own.
    bool resultPending;
    // Bytes on the standard output at that moment; 0 shows that the run-time error message had not
    // been started.
    size_t outputSoFar;
    bool consoleClosed;
};

// Exit procedures take no arguments, so what they record and the links they restore lie at
// namespace scope. SavedByFirst also serves the single procedures further down.
std::vector<Seen> Log;
ExitProcedure SavedByFirst = nullptr;
ExitProcedure SavedBySecond = nullptr;

void Note(const char* name) {
    Log.push_back({name, IoPending(), fakedos::StandardOutput().size(), platform::FakeTerminalClosed()});
}

// Each leaves a result pending, which must not reach the next one.
void FirstProcedure() {
    // Note must come before SetIoResult, or it would record this procedure's own 103 as pending.
    Note("first");
    SetIoResult(103);
    ExitProc = SavedByFirst;
}

void SecondProcedure() {
    Note("second");
    SetIoResult(103);
    ExitProc = SavedBySecond;
}

// Builds the chain by hand: each procedure keeps the ExitProc it displaced and puts it back when
// it runs. Starting from null, ExitProc is SecondProcedure, SavedBySecond is FirstProcedure and
// SavedByFirst is null, so the run goes second, first, end.
void InstallBoth() {
    SavedByFirst = ExitProc;
    ExitProc = &FirstProcedure;
    SavedBySecond = ExitProc;
    ExitProc = &SecondProcedure;
}

// The address comes from AddressOf, so a comparison with this text checks the format and the
// choice of place, not the address values themselves. Code 5 is printed as 005, while 300 keeps
// its three digits.
std::string ExpectedMessage(uint16_t code, ErrorPlace place) {
    const PlaceAddress address = AddressOf(place);
    char text[64];
    std::snprintf(text, sizeof text, "Runtime error %03u at %04X:%04X.\r\n", unsigned{code}, unsigned{address.segment},
                  unsigned{address.offset});
    return text;
}

class ProgramEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakedos::Reset();
        platform::FakeTerminalReset();
        platform::InitScreen();
        DiscardIoResult();
        // InstallBoth saves whatever stands here as the chain's tail, so a procedure left from
        // another test would run as well.
        ExitProc = nullptr;
        Log.clear();
    }

    void TearDown() override {
        // A test in which the program does not end leaves its procedures installed.
        ExitProc = nullptr;
        ProgramName = {};
        DiscardIoResult();
    }
};

TEST_F(ProgramEndTest, ExitProceduresRunLastInstalledFirstWithNothingPending) {
    InstallBoth();
    // Pending before Halt, so the second procedure, which runs first, shows whether this result
    // was cleared; the 103 that it leaves is what the first one must not see.
    SetIoResult(5);
    EXPECT_EQ(fakedos::ExitCodeOf([] { Halt(0); }), 0);
    // An assertion that stops the test, since the lines below index both entries.
    ASSERT_EQ(Log.size(), 2u);
    EXPECT_EQ(Log[0].name, "second");
    EXPECT_EQ(Log[1].name, "first");
    EXPECT_FALSE(Log[0].resultPending);
    EXPECT_FALSE(Log[1].resultPending);
    EXPECT_EQ(ExitProc, nullptr);
}

// Leaves ExitProc alone; gives up after a few calls so that a chain that
// keeps calling it fails instead of hanging.
void Forgetful() {
    Note("forgetful");
    // If the procedure were still installed while it ran, it would be called again until Log held
    // three entries, and the count of 1 expected below would fail.
    if (Log.size() >= 3) ExitProc = nullptr;
}

TEST_F(ProgramEndTest, AProcedureIsTakenOffTheChainBeforeItRuns) {
    ExitProc = &Forgetful;
    EXPECT_EQ(fakedos::ExitCodeOf([] { Halt(1); }), 1);
    EXPECT_EQ(Log.size(), 1u);
}

TEST_F(ProgramEndTest, HaltEndsWithItsCodeAndWritesNothing) {
    for (uint8_t code : {uint8_t{0}, uint8_t{4}, uint8_t{255}}) {
        EXPECT_EQ(fakedos::ExitCodeOf([code] { Halt(code); }), code);
    }
    EXPECT_EQ(fakedos::StandardOutput(), "");
    EXPECT_EQ(fakedos::StandardError(), "");
    EXPECT_TRUE(platform::FakeTerminalClosed());
}

TEST_F(ProgramEndTest, RunErrorWritesItsLinesAndEndsWithTheLowByte) {
    struct ErrorCase {
        uint16_t code;
        ErrorPlace place;
        const char* file;
        int exitCode;
        const char* explanation;
    };
    // The exit code is the low byte of the error code: 300 gives 44, and 256 gives 0 although the
    // program failed. Those two codes also have no wording of their own, so their lines carry only
    // the number, without parentheses.
    const ErrorCase cases[] = {
        {101, ErrorPlace::DisplayWrite, "WELCOME2.BBS", 101, "tqtoday: WELCOME2.BBS: disk full (run-time error 101)"},
        {2, ErrorPlace::DisplayCreate, "WELCOME2.CLR", 2, "tqtoday: WELCOME2.CLR: file not found (run-time error 2)"},
        {5, ErrorPlace::UserFileRead, "TQUSERS.DAT", 5, "tqtoday: TQUSERS.DAT: access denied (run-time error 5)"},
        {100, ErrorPlace::UserFileRead, "TQUSERS.DAT", 100,
         "tqtoday: TQUSERS.DAT: the file ends in the middle of a record (run-time error 100)"},
        {162, ErrorPlace::EventsFileRead, "TODAY.JUL", 162, "tqtoday: TODAY.JUL: general failure (run-time error 162)"},
        {300, ErrorPlace::DisplayClose, "W.BBS", 300 - 256, "tqtoday: W.BBS: run-time error 300"},
        {256, ErrorPlace::UserFileEnd, "TQUSERS.DAT", 0, "tqtoday: TQUSERS.DAT: run-time error 256"},
        // A name with bytes that a terminal takes for controls: those are
        // escaped, its separators and CP437 letters kept.
        {3, ErrorPlace::DisplayCreate, "OUT\\M\x81\x1b[2J\x07\x7f.BBS", 3,
         "tqtoday: OUT\\M\x81\\x1b[2J\\x07\\x7f.BBS: path not found (run-time error 3)"},
    };
    ProgramName = "tqtoday";
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Both streams are compared whole, so the output of the previous case has to go first.
        fakedos::Reset();
        EXPECT_EQ(fakedos::ExitCodeOf([&c] { RunError(c.code, c.place, c.file); }), c.exitCode);
        EXPECT_EQ(fakedos::StandardOutput(), ExpectedMessage(c.code, c.place));
        EXPECT_EQ(fakedos::StandardError(), std::string(c.explanation) + "\n");
    }
}

// The exit procedures may rebind or clear what the name was taken from.
char BoundName[16] = "TODAY.JUL";

void ClearBoundName() {
    // Empties the name in place while the program is ending; an error line built from the pointer
    // only after this would have no file name.
    BoundName[0] = '\0';
    ExitProc = SavedByFirst;
}

TEST_F(ProgramEndTest, TheErrorLineNamesTheFileAsItWasWhenTheErrorHappened) {
    ProgramName = "tqtoday";
    SavedByFirst = ExitProc;
    ExitProc = &ClearBoundName;
    SetIoResult(161);
    EXPECT_EQ(fakedos::ExitCodeOf([] { IoCheck(ErrorPlace::EventsFileRead, BoundName); }), 161);
    EXPECT_EQ(fakedos::StandardError(), "tqtoday: TODAY.JUL: read fault (run-time error 161)\n");
}

TEST_F(ProgramEndTest, RunErrorLineIsExact) {
    // The place's digits are upper-case hexadecimal, the number padded to three.
    const PlaceAddress address = AddressOf(ErrorPlace::DisplayCreate);
    ASSERT_NE(address.segment, 0);
    EXPECT_EQ(fakedos::ExitCodeOf([] { RunError(2, ErrorPlace::DisplayCreate, "W.BBS"); }), 2);
    const std::string& out = fakedos::StandardOutput();
    // Fixes the length at 33 before the positions are used: the place starts at 21, its colon is
    // at 25 and the full stop at 30.
    ASSERT_EQ(out.size(), std::string("Runtime error 002 at SSSS:OOOO.\r\n").size());
    EXPECT_EQ(out.substr(0, 21), "Runtime error 002 at ");
    EXPECT_EQ(out[25], ':');
    EXPECT_EQ(out.substr(30), ".\r\n");
    for (size_t i : {21u, 22u, 23u, 24u, 26u, 27u, 28u, 29u}) {
        EXPECT_TRUE((out[i] >= '0' && out[i] <= '9') || (out[i] >= 'A' && out[i] <= 'F')) << out;
    }
}

TEST_F(ProgramEndTest, EveryPlaceHasAnAddressOfItsOwn) {
    const ErrorPlace places[] = {ErrorPlace::UserFileEnd,    ErrorPlace::UserFileRead,  ErrorPlace::EventsFileEnd,
                                 ErrorPlace::EventsFileRead, ErrorPlace::DisplayCreate, ErrorPlace::DisplayWrite,
                                 ErrorPlace::DisplayClose};
    // Pairs are compared by both parts, so places may share a segment as long as their offsets
    // differ. A repeated address would leave the set smaller than the list.
    std::set<std::pair<uint16_t, uint16_t>> seen;
    for (ErrorPlace place : places) {
        const PlaceAddress address = AddressOf(place);
        EXPECT_NE(address.segment, 0);
        seen.insert({address.segment, address.offset});
    }
    EXPECT_EQ(seen.size(), std::size(places));
}

TEST_F(ProgramEndTest, ExitProceduresRunFirstThenTheConsoleClosesThenTheMessage) {
    InstallBoth();
    bool closedAtFirstCharacter = false;
    bool errorLineBeforeOutput = false;
    // Called as the standard output is written; a size of 1 picks out the first character, when
    // the terminal must already be closed. The second flag stays set once raised, so error text
    // seen at any character counts.
    fakedos::SetStandardOutputObserver([&](char) {
        if (fakedos::StandardOutput().size() == 1) closedAtFirstCharacter = platform::FakeTerminalClosed();
        errorLineBeforeOutput = errorLineBeforeOutput || !fakedos::StandardError().empty();
    });
    SetIoResult(101);
    EXPECT_EQ(fakedos::ExitCodeOf([] { IoCheck(ErrorPlace::DisplayWrite, "W.BBS"); }), 101);
    ASSERT_EQ(Log.size(), 2u);
    for (const Seen& seen : Log) {
        EXPECT_EQ(seen.outputSoFar, 0u) << seen.name;
        EXPECT_FALSE(seen.consoleClosed) << seen.name;
        EXPECT_FALSE(seen.resultPending) << seen.name;
    }
    EXPECT_TRUE(closedAtFirstCharacter);
    EXPECT_FALSE(errorLineBeforeOutput) << "the standard output's line comes first";
    EXPECT_EQ(fakedos::StandardOutput(), ExpectedMessage(101, ErrorPlace::DisplayWrite));
    EXPECT_FALSE(fakedos::StandardError().empty());
}

TEST_F(ProgramEndTest, IoCheckWithNothingPendingDoesNothing) {
    InstallBoth();
    // ExitCodeOf gives -1 when the call returns without ending the program, which keeps this apart
    // from an end with code 0.
    EXPECT_EQ(fakedos::ExitCodeOf([] { IoCheck(ErrorPlace::EventsFileRead, "TODAY.JUL"); }), -1);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(fakedos::StandardOutput(), "");
    EXPECT_EQ(fakedos::StandardError(), "");
    EXPECT_FALSE(platform::FakeTerminalClosed());
    EXPECT_EQ(ExitProc, &SecondProcedure);
}

// Ctrl-C seen by a DOS file call: the exit procedures run (and can still use
// DOS), nothing is written, exit code 255.
RecordFile BreakFile;

void CloseBreakFile() {
    Note("close");
    CloseRecordFile(BreakFile);
    ExitProc = SavedByFirst;
}

TEST_F(ProgramEndTest, CtrlCAtADosCallEndsThroughTheExitProceduresWith255) {
    StartProgram();
    // Twenty bytes make two records of 10, so the read below has data waiting, and its absence
    // from the calls is due to the break.
    fakedos::PutFile("A.DAT", std::string(20, 'a'));
    AssignRecordFile(BreakFile, "A.DAT", 10);
    ResetRecordFile(BreakFile);
    ASSERT_EQ(IoResult(), 0);
    SavedByFirst = ExitProc;
    ExitProc = &CloseBreakFile;

    fakedos::PressBreak();
    // Forgets the calls made while opening the file, so the counts below cover only the
    // interrupted read and the exit procedure.
    fakedos::ClearCalls();
    EXPECT_EQ(fakedos::ExitCodeOf([] {
                  char record[10];
                  ReadRecord(BreakFile, record);
              }),
              platform::BreakExitCode);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_TRUE(fakedos::CallsOf(fakedos::CallKind::Read).empty()) << "the read was not done";
    EXPECT_EQ(fakedos::CallsOf(fakedos::CallKind::Close).size(), 1u) << "the exit procedure closed the file";
    EXPECT_EQ(fakedos::StandardOutput(), "");
    EXPECT_TRUE(platform::FakeTerminalClosed());
}

}  // namespace
}  // namespace runtime
