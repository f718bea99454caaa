#include "tqimport/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_dos.h"
#include "support/run_state.h"

namespace tqimport {
namespace {

constexpr const char* UsageLine = "usage: tqimport [--kind S|B|R] [--into DIR] [--wait SECONDS] FILE...\n";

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
    const Case cases[] = {
        {{"--verbose", "cal"}, "tqimport: --verbose: unknown option\n"},
        {{"cal", "--kind"}, "tqimport: --kind: needs a value\n"},
        {{"--kind", "X", "cal"}, "tqimport: --kind: takes S, B or R, not X\n"},
        {{"--kind=", "cal"}, "tqimport: --kind: takes S, B or R, not \n"},
        {{"--wait", "-1", "cal"}, "tqimport: --wait: takes a whole number of seconds from 0 to 3600, not -1\n"},
        {{"--wait=3601", "cal"}, "tqimport: --wait: takes a whole number of seconds from 0 to 3600, not 3601\n"},
        {{"--wait", "99999999999", "cal"},
         "tqimport: --wait: takes a whole number of seconds from 0 to 3600, not 99999999999\n"},
        {{"--wait", "1.5", "cal"}, "tqimport: --wait: takes a whole number of seconds from 0 to 3600, not 1.5\n"},
        {{"--wait=", "cal"}, "tqimport: --wait: takes a whole number of seconds from 0 to 3600, not \n"},
        {{"cal", "--wait"}, "tqimport: --wait: needs a value\n"},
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
        EXPECT_EQ(out.str().rfind(UsageLine, 0), 0u);
        for (const char* option : {"--kind", "--into", "--wait", "--help", "--version"}) {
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

// The report: comments only counted, the other lines passed over named,
// an entry given twice said so, text CP437 cannot show skipped and named.
TEST_F(RunTqImportTest, TheReportCountsCommentsApartAndNamesTheRest) {
    fakedos::PutFile("cal.txt", "/* The calendar's header,\n"
                                " * two more lines of it\n"
                                " */\n"
                                "#ifndef _cal_\n"
                                "07/04\tFireworks\n"
                                "07/05\t\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\n"
                                "07/04\tFireworks /* again */\n"
                                "02/30\tNo such day\n"
                                "Feb 30\tNor this one\n");
    EXPECT_EQ(Run({"cal.txt"}), ExitDone) << err.str();
    EXPECT_EQ(out.str(),
              "cal.txt: 2 entries, 0 continuation lines, 3 comment lines; skipped: 0 lines in other date forms, "
              "1 preprocessor line, 0 other lines, 2 lines dated days that do not exist, 1 line CP437 cannot show\n"
              "TODAY.JUL: 1 line added, 0 already there, 1 line twice in the input\n");
    EXPECT_EQ(err.str(), "cal.txt:4: skipped: preprocessor line\n"
                         "cal.txt:6: skipped: no character that CP437 can show (it would be a line of '?')\n"
                         "cal.txt:8: skipped: a date that does not exist\n"
                         "cal.txt:9: skipped: a date that does not exist\n");
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), "S0704Fireworks\r\n");

    EXPECT_EQ(Run({"cal.txt"}), ExitDone) << err.str();
    EXPECT_EQ(out.str().substr(out.str().find("TODAY.JUL")), "TODAY.JUL: 0 lines added, 2 already there\n");
}

// A month file that is left alone when it is read leaves every month file as
// it was, and the run fails naming it and why.
TEST_F(RunTqImportTest, AMonthFileLeftAloneChangesNoMonthFile) {
    const std::string december = "S1201Old\r\n";
    struct Case {
        const char* what;
        std::string july;
        std::function<void()> arrange;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"LF line ends", "S0704 Old event one\nS0704 Old event two\nB0704 Someone born\n", [] {},
         "tqimport: TODAY.JUL: line 1 has an LF line end without CR, which TQTODAY does not take as a line end "
         "(tqcheck shows what it reads instead); nothing added: convert the file to CR LF line ends first, e.g. "
         "unix2dos -f -F TODAY.JUL; no month file changed\n"},
        {"Ctrl-Z before the end", "S0701a\r\n\x1aS0702 never read\r\n", [] {},
         "tqimport: TODAY.JUL: a Ctrl-Z stands before the end of the file, so lines added behind it would never be "
         "read; nothing added (tqcheck shows where); no month file changed\n"},
        {"a read error", "S0701a\r\n", [] { fakedos::FailReads("TODAY.JUL", 161); },
         "tqimport: TODAY.JUL: cannot add to it (DOS error 161: "},
    };
    for (const Case& c : cases) {
        runstate::ResetRunState();
        fakedos::PutFile("cal.txt", "07/04\tNew in July\n12/25\tNew in December\n");
        fakedos::PutFile("TODAY.JUL", c.july);
        fakedos::PutFile("TODAY.DEC", december);
        c.arrange();
        EXPECT_EQ(Run({"cal.txt"}), ExitFailed) << c.what;
        EXPECT_EQ(err.str().substr(0, c.error.size()), c.error) << c.what;
        EXPECT_TRUE(err.str().ends_with("; no month file changed\n")) << err.str();
        EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), c.july) << c.what;
        EXPECT_EQ(fakedos::FileBytes("TODAY.DEC"), december) << c.what;
        EXPECT_FALSE(fakedos::ReplacementOpen()) << c.what;
        EXPECT_EQ(fakedos::UpdateHoldsKept(), 0) << c.what << ": the board is still held";
        // The summary names the calendar, and no month file.
        EXPECT_EQ(out.str().find("TODAY."), std::string::npos) << out.str();
    }
}

// A standard error that notes, at the first thing written to it, whether a
// new month file was still open.
class ErrorsAfterCleanUp : public std::stringbuf {
public:
    bool newFileOpenAtFirstLine = false;
    bool written = false;

protected:
    std::streamsize xsputn(const char* text, std::streamsize size) override {
        if (!std::exchange(written, true)) newFileOpenAtFirstLine = fakedos::ReplacementOpen();
        return std::stringbuf::xsputn(text, size);
    }
};

// A break while a month file is written ends the run there and then (the
// process does not unwind): the new file is removed before the break is
// said, the first month written stays, and what was reported is written out.
TEST_F(RunTqImportTest, ABreakWhileAMonthIsWrittenLeavesItAsItWas) {
    const std::string july = "S0701Old\r\n";
    const std::string december = "S1201Old\r\n";
    for (int okWrites : {0, 2}) {
        runstate::ResetRunState();
        fakedos::PutFile("cal.txt", "07/04\tNew in July\n12/25\tNew in December\n");
        fakedos::PutFile("TODAY.JUL", july);
        fakedos::PutFile("TODAY.DEC", december);
        // July's new file takes three writes: the old text, its line and the
        // line's end.
        fakedos::PressBreakAtReplacementWrite(3 + okWrites);
        ErrorsAfterCleanUp errors;
        std::ostream errorStream(&errors);
        EXPECT_EQ(fakedos::ExitCodeOf([&] { RunTqImport({"cal.txt"}, out, errorStream); }), 255) << okWrites;
        EXPECT_FALSE(errors.newFileOpenAtFirstLine) << okWrites;
        EXPECT_EQ(errors.str(), "tqimport: interrupted; the month file being written, if any, is as it was before\n");
        EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), july + "S0704New in July\r\n") << okWrites;
        EXPECT_EQ(fakedos::FileBytes("TODAY.DEC"), december) << okWrites;
        EXPECT_FALSE(fakedos::ReplacementOpen()) << okWrites;
    }
}

// A pipe, a FIFO and standard input give their bytes once: each calendar,
// and each file it includes, is read once, and what it holds is added.
TEST_F(RunTqImportTest, CalendarsThatGiveTheirBytesOnceAreAddedWhole) {
    const std::string twoEntries = "07/04\tX\n07/04\tY\n";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string calendar;
        std::string summaryName;
    };
    const std::vector<Case> cases = {
        {"a pipe", [&] { fakedos::PutStream("pipe.cal", twoEntries); }, "pipe.cal", "pipe.cal"},
        {"standard input", [&] { fakedos::SetStandardInput(twoEntries); }, "-", "(standard input)"},
        {"a FIFO included",
         [&] {
             fakedos::PutFile("main.cal", "#include \"fifo.cal\"\n");
             fakedos::PutStream("fifo.cal", twoEntries);
         },
         "main.cal", "main.cal"},
    };
    for (const Case& c : cases) {
        runstate::ResetRunState();
        c.arrange();
        EXPECT_EQ(Run({c.calendar}), ExitDone) << c.what << ": " << err.str();
        EXPECT_EQ(out.str().substr(0, out.str().find(':')), c.summaryName) << c.what;
        EXPECT_NE(out.str().find(": 2 entries,"), std::string::npos) << c.what << ": " << out.str();
        EXPECT_NE(out.str().find("TODAY.JUL: 2 lines added"), std::string::npos) << c.what << ": " << out.str();
        EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), "S0704X\r\nS0704Y\r\n") << c.what;
        EXPECT_FALSE(fakedos::SpoolOpen()) << c.what;
    }
}

// The board's lock is taken for every month at once, before any month file
// is read: an import that cannot have it reads and changes none.
TEST_F(RunTqImportTest, ABusyBoardIsNeitherReadNorChanged) {
    fakedos::PutFile("cal.txt", "02/14\tIn February\n07/04\tIn July\n");
    fakedos::PutFile("TODAY.FEB", "S0201Old\r\n");
    fakedos::HoldUpdate("TODAY.JUL", true);
    EXPECT_EQ(Run({"cal.txt"}), ExitFailed);
    // Said once, for the board, however many months the import adds to.
    const std::string busy = "tqimport: the board's lock .tqimport.lock is held (by another import, or by another "
                             "program of someone who may write the board) and was not let go in time; nothing added, "
                             "try again later; no month file changed\n";
    EXPECT_EQ(err.str(), busy);
    for (const fakedos::DosCall& open : fakedos::CallsOf(fakedos::CallKind::OpenHost)) {
        EXPECT_FALSE(open.name.starts_with("TODAY.")) << open.name;
    }
    EXPECT_EQ(fakedos::FileBytes("TODAY.FEB"), "S0201Old\r\n");
    EXPECT_FALSE(fakedos::FileExists("TODAY.JUL"));
    EXPECT_EQ(fakedos::UpdateHoldsKept(), 0) << "February's hold is given back";

    // Every wait that --wait takes gives up the same way.
    for (const char* wait : {"--wait=0", "--wait=3600", "--wait=007"}) {
        EXPECT_EQ(Run({wait, "cal.txt"}), ExitFailed) << wait;
        EXPECT_EQ(err.str(), busy) << wait;
    }

    fakedos::HoldUpdate("TODAY.JUL", false);
    EXPECT_EQ(Run({"cal.txt"}), ExitDone) << err.str();
    EXPECT_EQ(fakedos::FileBytes("TODAY.FEB"), "S0201Old\r\nS0214In February\r\n");
}

// A failure in an included file names the include that brought it in; an
// entry longer than a day's list is cut and the summary says so.
TEST_F(RunTqImportTest, TheReportNamesTheIncludeOfAFailureAndAnEntryCut) {
    fakedos::PutFile("a.cal", "07/01\tFirst\n#include \"b.cal\"\n");
    fakedos::PutFile("b.cal", "07/02\tSecond\n");
    fakedos::FailReads("b.cal", 161);
    EXPECT_EQ(Run({"a.cal"}), ExitFailed);
    EXPECT_EQ(err.str().substr(0, err.str().find(" (DOS")), "tqimport: b.cal (included at a.cal:2): cannot read");
    EXPECT_FALSE(fakedos::FileExists("TODAY.JUL"));

    std::string longEntry = "07/03\tA long one\n";
    for (int i = 0; i < 60; ++i) longEntry += "\tline " + std::to_string(i) + "\n";
    fakedos::PutFile("long.cal", longEntry + "07/04\tShort\n");
    EXPECT_EQ(Run({"long.cal"}), ExitDone) << err.str();
    EXPECT_NE(out.str().find("; 1 entry longer than a day's 50 lines, cut there\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("TODAY.JUL: 51 lines added"), std::string::npos) << out.str();

    // A day of one entry has no room for another of 50 lines: the summary
    // says why it was left out without claiming the day is full.
    fakedos::PutFile("long4.cal", "07/04\t" + longEntry.substr(6));
    EXPECT_EQ(Run({"long4.cal"}), ExitDone) << err.str();
    EXPECT_NE(out.str().find("TODAY.JUL: 0 lines added, 0 already there, 1 entry left out (a day holds at most 50 "
                             "entries of a kind)\n"),
              std::string::npos)
        << out.str();
}

// The spool is on the disk: when it cannot be written the run fails before
// any month file changes.
TEST_F(RunTqImportTest, ASpoolThatCannotBeWrittenChangesNoMonthFile) {
    fakedos::PutFile("cal.txt", "07/04\tNew\n");
    fakedos::PutFile("TODAY.JUL", "S0701Old\r\n");
    fakedos::SetFreeSpace(3);
    EXPECT_EQ(Run({"cal.txt"}), ExitFailed);
    EXPECT_EQ(err.str(), "tqimport: cannot keep the calendars' entries in a temporary file in <TEMP> (DOS error 101: "
                         "disk full); no month file changed\n");
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), "S0701Old\r\n");
    EXPECT_FALSE(fakedos::SpoolOpen());
}

// The board is held from before the first month file is replaced until the
// last one is in place, and let go when the import ends: every month's
// replacement is begun and committed under the hold.
TEST_F(RunTqImportTest, TheBoardIsHeldWhileItsMonthFilesAreReplaced) {
    fakedos::PutFile("cal.txt", "02/14\tIn February\n07/04\tIn July\n");
    fakedos::PutFile("TODAY.JUL", "S0701Old\r\n");
    int heldAtReplacements = 0;
    const auto lookAtTheHold = [&] { heldAtReplacements += fakedos::BoardHeld("TODAY.JUL") ? 1 : 0; };
    fakedos::BeforeNextReplacement([&] {
        lookAtTheHold();
        fakedos::BeforeNextReplacement(lookAtTheHold);
    });
    fakedos::BeforeNextCommit([&] {
        lookAtTheHold();
        fakedos::BeforeNextCommit(lookAtTheHold);
    });
    EXPECT_EQ(Run({"cal.txt"}), ExitDone) << err.str();
    EXPECT_EQ(heldAtReplacements, 4) << "two begins and two commits, each under the hold";
    EXPECT_EQ(fakedos::FileBytes("TODAY.FEB"), "S0214In February\r\n");
    EXPECT_FALSE(fakedos::BoardHeld("TODAY.JUL")) << "the board is kept after the import";
    EXPECT_EQ(fakedos::UpdateHoldsKept(), 0);
}

// A month file that someone changes while the import writes it is read again
// under the same lock (taking the lock again would fail here), and the
// month's entries, read once from a pipe, are offered again from the spool.
TEST_F(RunTqImportTest, AMonthFileChangedDuringTheImportIsReadAgainUnderTheSameLock) {
    fakedos::PutStream("pipe.cal", "07/04\tNew\n07/09\tNinth\n");
    fakedos::PutFile("TODAY.JUL", "S0701Old\r\n");
    fakedos::BeforeNextCommit([] {
        fakedos::PutFile("TODAY.JUL", "S0701Old\r\nS0709Ninth\r\n");
        fakedos::HoldUpdate("TODAY.JUL", true);
    });
    EXPECT_EQ(Run({"pipe.cal"}), ExitDone) << err.str();
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), "S0701Old\r\nS0709Ninth\r\nS0704New\r\n");
    EXPECT_NE(out.str().find("TODAY.JUL: 1 line added, 1 already there"), std::string::npos) << out.str();

    // One that is changed at every try is left as the other writer left it.
    runstate::ResetRunState();
    fakedos::PutFile("cal.txt", "07/04\tNew\n");
    fakedos::PutFile("TODAY.JUL", "S0701Old\r\n");
    std::function<void()> changeAgain = [&] {
        fakedos::PutFile("TODAY.JUL", fakedos::FileBytes("TODAY.JUL") + "S0709Mine\r\n");
        fakedos::BeforeNextCommit(changeAgain);
    };
    fakedos::BeforeNextCommit(changeAgain);
    EXPECT_EQ(Run({"cal.txt"}), ExitFailed);
    EXPECT_EQ(err.str().substr(0, err.str().find(';')),
              "tqimport: TODAY.JUL: someone else changed it while the import wrote it, and it was kept as they left "
              "it");
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), "S0701Old\r\nS0709Mine\r\nS0709Mine\r\nS0709Mine\r\n");
    // The import that gave up has let the board go.
    EXPECT_EQ(fakedos::UpdateHoldsKept(), 0);
}

// A month file that another program keeps open for writing all the while
// the commit waits is left to it: what it wrote after the rename would be
// lost.
TEST_F(RunTqImportTest, AMonthFileKeptOpenForWritingIsLeftToItsWriter) {
    fakedos::PutFile("cal.txt", "07/04\tNew\n");
    fakedos::PutFile("TODAY.JUL", "S0701Old\r\n");
    fakedos::KeepOpenForWriting("TODAY.JUL", true);
    EXPECT_EQ(Run({"cal.txt"}), ExitFailed);
    EXPECT_EQ(err.str(),
              "tqimport: TODAY.JUL: another program has it open for writing and did not close it within the "
              "import's wait (--wait), and what it wrote after the import would be lost; nothing added, run the "
              "import again when that program is done\n");
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), "S0701Old\r\n");
    EXPECT_FALSE(fakedos::ReplacementOpen());
    EXPECT_EQ(fakedos::UpdateHoldsKept(), 0);
}

// The wait for a busy board (--wait, 5 seconds when not given) pauses
// between its tries for as long as it was told, and no longer: no round is
// left out and none is added, and after its last try nothing is held.
TEST_F(RunTqImportTest, TheWaitForABusyBoardLastsAsLongAsItWasToldAndNoLonger) {
    struct Case {
        std::vector<std::string> args;
        uint32_t milliseconds;
    };
    const Case cases[] = {{{"--wait=0"}, 0}, {{"--wait=1"}, 1000}, {{}, 5000}, {{"--wait", "7"}, 7000}};
    for (const Case& c : cases) {
        runstate::ResetRunState();
        fakedos::PutFile("cal.txt", "07/04\tIn July\n");
        fakedos::HoldUpdate("TODAY.JUL", true);
        std::vector<std::string> args = c.args;
        args.push_back("cal.txt");
        EXPECT_EQ(Run(args), ExitFailed) << c.milliseconds;
        const std::vector<uint32_t>& pauses = fakedos::LockPauses();
        const uint32_t paused = std::accumulate(pauses.begin(), pauses.end(), 0u);
        EXPECT_LE(paused, c.milliseconds) << "paused past the wait";
        if (c.milliseconds == 0) {
            EXPECT_TRUE(pauses.empty()) << "no wait is one try";
        } else {
            ASSERT_FALSE(pauses.empty()) << c.milliseconds;
            EXPECT_GT(paused + *std::max_element(pauses.begin(), pauses.end()), c.milliseconds)
                << "gave up with time left for another round";
        }
        EXPECT_EQ(fakedos::RefusedLockTries(), static_cast<int>(pauses.size()) + 1)
            << "a try at the start and one after each pause";
        EXPECT_EQ(fakedos::UpdateHoldsKept(), 0) << c.milliseconds;
        EXPECT_FALSE(fakedos::FileExists("TODAY.JUL")) << c.milliseconds;
    }
}

// A spool that reads back shorter than it was written (the disk failed it)
// is a read fault wherever the cut falls in an entry: the run fails before
// any month file changes, instead of adding part of the entries.
TEST_F(RunTqImportTest, ASpoolThatReadsBackCutShortChangesNoMonthFile) {
    const std::string calendar = "07/04\tNew\n\tits second line\n";
    const std::string old = "S0701Old\r\n";
    const auto arrange = [&] {
        runstate::ResetRunState();
        fakedos::PutFile("cal.txt", calendar);
        fakedos::PutFile("TODAY.JUL", old);
    };
    arrange();
    ASSERT_EQ(Run({"cal.txt"}), ExitDone) << err.str();
    const std::string whole = fakedos::FileBytes("TODAY.JUL");
    ASSERT_NE(whole, old);
    // Cut after 1, 2, ... bytes, until the cut lies past the spool's end.
    for (size_t cut = 1;; ++cut) {
        ASSERT_LT(cut, 1000u) << "the spool never read back whole";
        arrange();
        fakedos::CutSpools(cut);
        const int code = Run({"cal.txt"});
        EXPECT_FALSE(fakedos::SpoolOpen()) << cut;
        EXPECT_EQ(fakedos::UpdateHoldsKept(), 0) << cut;
        if (code == ExitDone) {
            EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), whole) << cut;
            EXPECT_GT(cut, calendar.size()) << "the whole entry cannot be fewer bytes than its text";
            break;
        }
        EXPECT_EQ(code, ExitFailed) << cut;
        EXPECT_EQ(err.str(), "tqimport: cannot keep the calendars' entries in a temporary file in <TEMP> (DOS error "
                             "161: read fault); no month file changed\n")
            << cut;
        EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), old) << cut;
    }
}

// A date is digits, or a month's name: a line whose date has any other
// character in it is passed over as a date in another form, and no month
// file is touched.
TEST_F(RunTqImportTest, ADateWithACharacterThatIsNoDigitIsNoDate) {
    for (const char* date : {"07/A", "0:/04", "07/1/", "/7/04", "07/3@", "A7/04"}) {
        runstate::ResetRunState();
        fakedos::PutFile("cal.txt", std::string(date) + "\tNot a date\n");
        EXPECT_EQ(Run({"cal.txt"}), ExitDone) << date << ": " << err.str();
        EXPECT_EQ(out.str(), "cal.txt: 0 entries, 0 continuation lines, 0 comment lines; skipped: 1 line in other "
                             "date forms, 0 preprocessor lines, 0 other lines\n")
            << date;
        EXPECT_EQ(err.str(), "cal.txt:1: skipped: date in another form (weekday rule, Easter, *, ...)\n") << date;
        for (const char* month : {"TODAY.JUL", "TODAY.OCT", "TODAY.SEP"}) {
            EXPECT_FALSE(fakedos::FileExists(month)) << date << ": " << month;
        }
    }
}

}  // namespace
}  // namespace tqimport
