#include "tqimport/month_append.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "runtime/io_result.h"
#include "support/fake_dos.h"
#include "support/run_state.h"
#include "toolkit/tool_break.h"
#include "tqcheck/check_file.h"
#include "tqimport/entry_lines.h"

namespace tqimport {
namespace {

using Entries = std::vector<std::vector<std::string>>;

// The inner list is one entry: its first line, then its continuations. The lines carry no line
// ends; those are added when the file is written.
const Entries TwoEntries = {{"S0704Independence Day", "S0704    Cfireworks"}, {"S0705The day after"}};
const std::string TwoEntriesBytes = "S0704Independence Day\r\nS0704    Cfireworks\r\nS0705The day after\r\n";

// The entries as a month's source, offered in their order.
MonthEntries Offer(Entries entries) {
    return [entries = std::move(entries)](const EntryTaker& take) -> uint16_t {
        for (const std::vector<std::string>& entry : entries) take(entry);
        return 0;
    };
}

// The DOS code of a month left alone for a failure, DosLockViolation for the
// board's lock held all the wait; 0 for any other outcome.
uint16_t CodeOf(const MonthImport& result) {
    if (std::holds_alternative<refusal::LockHeld>(result.refusal)) return platform::DosLockViolation;
    const auto* failed = std::get_if<refusal::Failed>(&result.refusal);
    return failed != nullptr ? failed->error : 0;
}

// The first line with an LF without CR of a month left alone for it; 0 when
// it was not.
size_t BareLineFeedLine(const MonthImport& result) {
    const auto* bare = std::get_if<refusal::BareLineFeed>(&result.refusal);
    return bare != nullptr ? bare->line : 0;
}

// An update prepared, locked and read, as a run begins each month.
void Begin(MonthUpdate& update, std::string_view dosName, const MonthEntries& entries) {
    update.Prepare({}, dosName);
    LockMonthUpdates({&update}, UpdateWaitMilliseconds);
    update.Read(entries);
}

class AppendEntriesTest : public ::testing::Test {
protected:
    void SetUp() override { runstate::ResetRunState(); }
};

TEST_F(AppendEntriesTest, MissingFileIsCreatedWithCrLfLines) {
    const MonthImport result = AppendEntries("TODAY.JUL", TwoEntries);
    EXPECT_EQ(CodeOf(result), 0);
    EXPECT_EQ(result.added, 3u);
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), TwoEntriesBytes);
    EXPECT_FALSE(runtime::IoPending());
}

TEST_F(AppendEntriesTest, AppendsAtATrailingCtrlZOrEndsTheLastLineFirst) {
    const std::string old = "; the board's own\r\nS0701Old entry\r\n";
    // One Ctrl-Z, several, and none. The text before ends with a line end in each case, so the new
    // lines follow it directly and the marks are gone afterwards.
    for (const std::string& tail : {std::string("\x1a"), std::string("\x1a\x1a\x1a"), std::string()}) {
        fakedos::PutFile("today.jul", old + tail);
        EXPECT_EQ(AppendEntries("TODAY.JUL", TwoEntries).added, 3u);
        EXPECT_EQ(fakedos::FileBytes("today.jul"), old + TwoEntriesBytes) << tail.size();
    }
    // Without a line end put in first, the new key would run on behind "S0701No line end" and be
    // lost as part of that line.
    fakedos::PutFile("TODAY.JUL", "S0701No line end\x1a");
    AppendEntries("TODAY.JUL", TwoEntries);
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), "S0701No line end\r\n" + TwoEntriesBytes);
    // The old file is only read: the new bytes replace it whole.
    EXPECT_TRUE(fakedos::CallsOf(fakedos::CallKind::Write).empty());
    EXPECT_FALSE(fakedos::ReplacementOpen());
}

// An entry is one unit: present when all its lines stand in the file one
// after the other from its first line, else added with all of its lines.
TEST_F(AppendEntriesTest, AnEntryIsAddedWholeOrFoundWhole) {
    const Entries seeAlso = {{"S0704Entry A", "S0704    Csee also"}, {"S0704Entry B", "S0704    Csee also"}};
    MonthImport result = AppendEntries("TODAY.JUL", seeAlso);
    EXPECT_EQ(result.added, 4u);
    EXPECT_EQ(result.present, 0u);
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"),
              "S0704Entry A\r\nS0704    Csee also\r\nS0704Entry B\r\nS0704    Csee also\r\n");

    // A continuation for an entry that stands alone goes in with a new copy
    // of its first line, never under the entry that now ends the file.
    fakedos::Reset();
    AppendEntries("TODAY.JUL", {{"S0704Entry C"}});
    AppendEntries("TODAY.JUL", {{"S0704Entry D"}});
    result = AppendEntries("TODAY.JUL", {{"S0704Entry C", "S0704    Cdetail for C"}});
    EXPECT_EQ(result.added, 2u);
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"),
              "S0704Entry C\r\nS0704Entry D\r\nS0704Entry C\r\nS0704    Cdetail for C\r\n");

    // The beginning of an entry that the file holds with more lines is there.
    result = AppendEntries("TODAY.JUL", {{"S0704Entry C"}, {"S0704Entry A"}});
    EXPECT_EQ(result.added, 1u);
    EXPECT_EQ(result.present, 1u);
    EXPECT_EQ(result.repeated, 0u);

    // So is one that an entry given before holds: it was given twice.
    result = AppendEntries("TODAY.JUL", {{"S0704Entry E", "S0704    Cdetail"}, {"S0704Entry E"}, {"S0704Entry C"}});
    EXPECT_EQ(result.added, 2u);
    EXPECT_EQ(result.present, 1u);
    EXPECT_EQ(result.repeated, 1u);
}

// A second run of the same import changes no byte and writes nothing, also
// for entries whose lines repeat.
TEST_F(AppendEntriesTest, ASecondRunChangesNothing) {
    EntryTally tally;
    const CalendarEntry repeated{7, 4, "Notes", std::vector<std::string>(40, "(see the notes)")};
    std::string word = "abcdefghij ";
    std::string wrapping;
    for (int i = 0; i < 30; ++i) wrapping += word;
    const CalendarEntry wrapped{7, 5, wrapping, {}};
    const Entries entries = {
        EntryLines(repeated, 'S', tally), EntryLines(wrapped, 'S', tally), {"S0706Twice"}, {"S0706Twice"}};
    fakedos::PutFile("TODAY.JUL", "S0701Old\r\n");
    MonthImport result = AppendEntries("TODAY.JUL", entries);
    EXPECT_EQ(result.added, entries[0].size() + entries[1].size() + 1);
    EXPECT_EQ(result.present, 0u);
    EXPECT_EQ(result.repeated, 1u);
    const std::string once = fakedos::FileBytes("TODAY.JUL");

    fakedos::ClearCalls();
    result = AppendEntries("TODAY.JUL", entries);
    EXPECT_EQ(result.added, 0u);
    // Both copies are in the file now.
    EXPECT_EQ(result.present, entries[0].size() + entries[1].size() + 2);
    EXPECT_EQ(result.repeated, 0u);
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), once);
    EXPECT_FALSE(fakedos::ReplacementOpen());
    for (const fakedos::DosCall& open : fakedos::CallsOf(fakedos::CallKind::Open)) {
        EXPECT_EQ(open.accessCode, 0x40);
    }
}

TEST_F(AppendEntriesTest, CtrlZBeforeTheEndLeavesTheFileAlone) {
    const std::string hidden = "S0701a\r\n\x1aS0702 never read\r\n";
    fakedos::PutFile("TODAY.JUL", hidden);
    MonthImport result = AppendEntries("TODAY.JUL", TwoEntries);
    EXPECT_TRUE(std::holds_alternative<refusal::CtrlZBeforeEnd>(result.refusal));
    EXPECT_EQ(result.added, 0u);
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), hidden);
}

// A file that holds an LF without a CR before it, anywhere in its text, is
// left alone: exactly the files for which tqcheck warns of an LF.
TEST_F(AppendEntriesTest, LfLineEndsLeaveTheFileAloneAsTqcheckWarnsOfThem) {
    // A CR that ends a 128-byte block, its LF the next block's first byte.
    const std::string acrossBlocks = "S0701" + std::string(122, 'x') + "\r\nS0702b\r\n";
    struct Case {
        const char* what;
        std::string bytes;
        size_t line;  ///< the first line with a bare LF; 0: the file takes the lines
    };
    const Case cases[] = {
        {"LF-only", "S0704 Old event one\nS0704 Old event two\nB0704 Someone born\n", 1},
        {"LF-only, last line unended", "S0701a\nS0702b", 1},
        {"a lone LF between CR LF lines", "S0701a\r\nS0702b\nS0703c\r\n", 2},
        {"an LF ends the last line", "S0701a\r\nS0702b\r\nS0703c\n", 3},
        {"an LF after a CR LF", "S0701a\r\n\nS0702b\r\n", 2},
        {"an LF behind the Ctrl-Z that ends the text", "S0701a\r\n\x1a\n", 0},
        {"CR LF across two blocks", acrossBlocks, 0},
    };
    for (const Case& c : cases) {
        runstate::ResetRunState();
        fakedos::PutFile("TODAY.JUL", c.bytes);
        const MonthImport result = AppendEntries("TODAY.JUL", TwoEntries);
        EXPECT_EQ(BareLineFeedLine(result), c.line) << c.what;
        EXPECT_EQ(result.Refused(), c.line != 0) << c.what;
        EXPECT_EQ(CodeOf(result), 0) << c.what;
        if (c.line != 0) {
            EXPECT_EQ(result.added, 0u) << c.what;
            EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), c.bytes) << c.what;
        } else {
            EXPECT_EQ(result.added, 3u) << c.what;
        }
        EXPECT_FALSE(fakedos::ReplacementOpen()) << c.what;

        fakedos::PutFile("TODAY.JUL", c.bytes);
        size_t firstLfWarning = 0;
        for (const tqcheck::Finding& f : tqcheck::CheckMonthFile("TODAY.JUL", 7).findings) {
            if (firstLfWarning == 0 && f.text.find("LF") != std::string::npos) firstLfWarning = f.line;
        }
        EXPECT_EQ(firstLfWarning, c.line) << c.what;
    }
}

TEST_F(AppendEntriesTest, CtrlZsThatEndTheFileAreNoObstacleWhereverTheyStand) {
    // Two Ctrl-Zs across the end of the first 128 bytes, and more than a
    // block of them: the text ends at the first, and the lines go there.
    const std::string across = "S1001" + std::string(120, 'x') + "\r\n";
    const std::string line = "S0701a\r\n";
    for (const auto& [text, tail] :
         {std::pair{across, std::string("\x1a\x1a")}, std::pair{line, std::string(200, '\x1a')}}) {
        fakedos::PutFile("TODAY.JUL", text + tail);
        const MonthImport result = AppendEntries("TODAY.JUL", TwoEntries);
        EXPECT_FALSE(result.Refused());
        EXPECT_EQ(result.added, 3u);
        EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), text + TwoEntriesBytes) << tail.size();
    }
}

TEST_F(AppendEntriesTest, NoDayGetsMoreThan50Entries) {
    std::string full;
    for (int i = 0; i < 48; ++i) full += "S0704Entry " + std::to_string(i) + "\r\n";
    full += "R0704     A reminder does not count for the S list\r\n";
    fakedos::PutFile("TODAY.JUL", full);
    // The day has 48 S lines. The first entry would make 51 and is refused whole; "Fits" makes 49,
    // July 5 has a count of its own, "Fits too" makes 50, and "Too many" finds no room. A refused
    // entry does not stop the smaller ones after it.
    const MonthImport result = AppendEntries("TODAY.JUL", {{"S0704One", "S0704    Ctwo", "S0704    Cthree"},
                                                           {"S0704Fits"},
                                                           {"S0705Other day"},
                                                           {"S0704Fits too"},
                                                           {"S0704Too many"}});
    EXPECT_EQ(result.added, 3u);
    // This counts entries: the refused ones have four lines together, but the result is 2.
    EXPECT_EQ(result.dayFull, 2u);
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), full + "S0704Fits\r\nS0705Other day\r\nS0704Fits too\r\n");
}

// The month file is read as a stream, one line at a time: an entry is
// found wherever the reads of the file split it, however long the file's
// own entries are, and the days are counted up to the last line, which may
// lack its CR LF.
TEST_F(AppendEntriesTest, TheFileIsReadAsAStreamWhereverItsReadsEnd) {
    const Entries offered = {{"S0704Independence Day", "S0704    Cfireworks"}};
    // The reads of a file end every 128 bytes: the entry stands at each
    // place across such an end.
    for (size_t pad = 0; pad < 160; ++pad) {
        runstate::ResetRunState();
        const std::string old = "; " + std::string(pad, 'x') + "\r\nS0704Independence Day\r\nS0704    Cfireworks\r\n";
        fakedos::PutFile("TODAY.JUL", old);
        const MonthImport result = AppendEntries("TODAY.JUL", offered);
        EXPECT_EQ(result.present, 2u) << pad;
        EXPECT_EQ(result.added, 0u) << pad;
        EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), old) << pad;
    }

    struct Case {
        const char* what;
        std::string old;
        Entries entries;
        size_t present;
        size_t added;
        size_t dayFull;
    };
    std::string longEntry = "S0704Long";
    for (int i = 0; i < 45; ++i) longEntry += "\r\nS0704    Cline " + std::to_string(i);
    std::string fortyNine;
    for (int i = 0; i < 49; ++i)
        fortyNine += "S0704    " + std::string(i == 0 ? " " : "C") + "E" + std::to_string(i) + "\r\n";
    const Case cases[] = {
        {"the last entry without its CR LF", "S0701a\r\nS0704Independence Day\r\nS0704    Cfireworks", TwoEntries, 2, 1,
         0},
        {"the last entry before a Ctrl-Z", "S0704Independence Day\r\nS0704    Cfireworks\x1a", TwoEntries, 2, 1, 0},
        {"the first lines of an entry longer than any offered",
         longEntry + "\r\n",
         {{"S0704Long", "S0704    Cline 0", "S0704    Cline 1"}, {"S0704Long", "S0704    Cline 1"}},
         3,
         2,
         0},
        {"an entry's lines in two entries of the file",
         "S0704Long\r\nS0705    Cline 0\r\nS0704    Cline 0\r\n",
         {{"S0704Long", "S0704    Cline 0"}, {"S0704Long"}},
         1,
         2,
         0},
        {"a day at 49 takes one more line, then none", fortyNine, {{"S0704Fits"}, {"S0704Too many"}}, 0, 1, 1},
        {"a day at 50 takes none", fortyNine + "S0704Fiftieth", {{"S0704Too many"}, {"S0705Other day"}}, 0, 1, 1},
    };
    for (const Case& c : cases) {
        runstate::ResetRunState();
        fakedos::PutFile("TODAY.JUL", c.old);
        const MonthImport result = AppendEntries("TODAY.JUL", c.entries);
        EXPECT_EQ(CodeOf(result), 0) << c.what;
        EXPECT_EQ(result.present, c.present) << c.what;
        EXPECT_EQ(result.added, c.added) << c.what;
        EXPECT_EQ(result.dayFull, c.dayFull) << c.what;
        EXPECT_TRUE(fakedos::FileBytes("TODAY.JUL").starts_with(c.old.substr(0, c.old.find('\x1a')))) << c.what;
    }
}

// Someone else who changes the month file between its reading and the copy
// of its text, by an editor's save (another file renamed over it) or a
// rewrite in place to a shorter file, has the month begun again from the
// file as it is now; one who does so at every try gets their file kept and
// the import's "changed" refusal, never a read fault.
TEST_F(AppendEntriesTest, AChangeBeforeTheCopyBeginsTheMonthAgain) {
    std::string old;
    for (int i = 0; i < 300; ++i) old += "S0701Old entry " + std::to_string(i) + "\r\n";
    const std::string saved = "S0704     saved\r\n";
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"an editor's save", [&] { fakedos::ReplaceFile("TODAY.JUL", saved); }},
        {"a rewrite in place, shorter", [&] { fakedos::PutFile("TODAY.JUL", saved); }},
        {"an editor's save of the same bytes", [&] { fakedos::ReplaceFile("TODAY.JUL", old); }},
    };
    for (const Change& change : changes) {
        runstate::ResetRunState();
        fakedos::PutFile("TODAY.JUL", old);
        fakedos::BeforeNextReplacement(change.make);
        const std::string now = [&] {
            change.make();
            const std::string bytes = fakedos::FileBytes("TODAY.JUL");
            fakedos::PutFile("TODAY.JUL", old);
            return bytes;
        }();
        const MonthImport result = AppendEntries("TODAY.JUL", TwoEntries);
        EXPECT_EQ(CodeOf(result), 0) << change.what;
        EXPECT_EQ(result.added, 3u) << change.what;
        EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), now + TwoEntriesBytes) << change.what;
        EXPECT_FALSE(fakedos::ReplacementOpen()) << change.what;

        runstate::ResetRunState();
        fakedos::PutFile("TODAY.JUL", old);
        int tries = 0;
        std::function<void()> again = [&] {
            ++tries;
            fakedos::ReplaceFile("TODAY.JUL", saved + std::to_string(tries) + "\r\n");
            fakedos::BeforeNextReplacement(again);
        };
        fakedos::BeforeNextReplacement(again);
        const MonthImport refused = AppendEntries("TODAY.JUL", TwoEntries);
        EXPECT_EQ(tries, MonthTries) << change.what;
        EXPECT_EQ(CodeOf(refused), platform::ReplacedFileChanged) << change.what;
        EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), saved + std::to_string(MonthTries) + "\r\n") << change.what;
        EXPECT_FALSE(fakedos::ReplacementOpen()) << change.what;
    }
}

TEST_F(AppendEntriesTest, FailuresGiveTheirCodes) {
    fakedos::PutFile("TODAY.JUL", "S0701a\r\n");
    fakedos::FailReads("TODAY.JUL", 161);
    EXPECT_EQ(CodeOf(AppendEntries("TODAY.JUL", TwoEntries)), 161);

    fakedos::Reset();
    fakedos::PutFile("TODAY.JUL", "S0701a\r\n");
    fakedos::SetReadOnly("TODAY.JUL");
    EXPECT_EQ(CodeOf(AppendEntries("TODAY.JUL", TwoEntries)), 5);
    // Found when the month is begun, before any month file is written.
    MonthUpdate update;
    Begin(update, "TODAY.JUL", Offer(TwoEntries));
    EXPECT_TRUE(update.Result().Refused());
    EXPECT_EQ(CodeOf(update.Result()), 5);

    fakedos::Reset();
    fakedos::SetFreeSpace(10);
    const MonthImport full = AppendEntries("TODAY.JUL", TwoEntries);
    EXPECT_EQ(CodeOf(full), runtime::IoDiskWrite);
    EXPECT_EQ(full.added, 0u);
    EXPECT_FALSE(runtime::IoPending());
}

// Whatever fails, wherever it fails, the month file keeps its old bytes and
// no new file is left.
TEST_F(AppendEntriesTest, AFailureAtAnyPointLeavesTheOldBytes) {
    std::string old;
    for (int i = 0; i < 300; ++i)
        old += "S07" + std::to_string(10 + i % 20) + "Old entry " + std::to_string(i) + "\r\n";
    old += "\x1a";
    struct Fault {
        const char* what;
        std::function<void()> arrange;
        uint16_t error;
    };
    const std::vector<Fault> faults = {
        {"read error midway", [] { fakedos::FailReads("TODAY.JUL", 161, 40); }, 161},
        {"full disk in the old text", [] { fakedos::SetFreeSpace(5000); }, runtime::IoDiskWrite},
        {"full disk in the new lines", [&] { fakedos::SetFreeSpace(old.size() + 10); }, runtime::IoDiskWrite},
        {"write fault", [] { fakedos::FailWrites("TODAY.JUL", 160); }, 160},
        {"another import holds it", [] { fakedos::HoldUpdate("today.jul", true); }, platform::DosLockViolation},
    };
    for (const Fault& fault : faults) {
        runstate::ResetRunState();
        fakedos::PutFile("TODAY.JUL", old);
        fault.arrange();
        const MonthImport result = AppendEntries("TODAY.JUL", TwoEntries);
        EXPECT_EQ(CodeOf(result), fault.error) << fault.what;
        EXPECT_EQ(result.added, 0u) << fault.what;
        EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), old) << fault.what;
        EXPECT_FALSE(fakedos::ReplacementOpen()) << fault.what;
    }
    // A break while the new file is written ends the run; the run's
    // clean-up at the break cancels the update, which removes the new file
    // there and then (the process ends without unwinding), and the old one
    // stands.
    for (int okWrites : {0, 1, 3}) {
        runstate::ResetRunState();
        fakedos::PutFile("TODAY.JUL", old);
        MonthUpdate update;
        bool removedAtBreak = false;
        std::ostringstream out;
        std::ostringstream err;
        const toolkit::BreakEnding ending("tqimport", "interrupted", out, err, [&] {
            update.Cancel();
            removedAtBreak = !fakedos::ReplacementOpen();
        });
        Begin(update, "TODAY.JUL", Offer(TwoEntries));
        fakedos::PressBreakAtReplacementWrite(okWrites);
        EXPECT_EQ(fakedos::ExitCodeOf([&] { update.Finish(Offer(TwoEntries)); }), platform::BreakExitCode);
        EXPECT_TRUE(removedAtBreak) << okWrites;
        EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), old) << okWrites;
    }
}

// A line someone else adds between the reading and the commit is kept: the
// month is read again and the entries go in behind it.
TEST_F(AppendEntriesTest, ALineAddedDuringTheImportSurvives) {
    const std::string old = "S0701Old\r\n";
    const std::string sysop = "S0709     LINE ADDED BY THE SYSOP\r\n";
    fakedos::PutFile("TODAY.JUL", old);
    fakedos::BeforeNextCommit([&] { fakedos::PutFile("TODAY.JUL", old + sysop); });
    MonthImport result = AppendEntries("TODAY.JUL", TwoEntries);
    EXPECT_FALSE(result.Refused());
    EXPECT_EQ(result.added, 3u);
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), old + sysop + TwoEntriesBytes);
    EXPECT_FALSE(fakedos::ReplacementOpen());

    // A month file made meanwhile where there was none counts as a change.
    fakedos::Reset();
    fakedos::BeforeNextCommit([&] { fakedos::PutFile("TODAY.JUL", sysop); });
    result = AppendEntries("TODAY.JUL", TwoEntries);
    EXPECT_EQ(result.added, 3u);
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), sysop + TwoEntriesBytes);

    // A file that changes at every try is left as the other writer left it.
    fakedos::Reset();
    fakedos::PutFile("TODAY.JUL", old);
    int tries = 0;
    std::function<void()> writeAgain = [&] {
        ++tries;
        fakedos::PutFile("TODAY.JUL", fakedos::FileBytes("TODAY.JUL") + sysop);
        fakedos::BeforeNextCommit(writeAgain);
    };
    fakedos::BeforeNextCommit(writeAgain);
    result = AppendEntries("TODAY.JUL", TwoEntries);
    EXPECT_EQ(tries, MonthTries);
    EXPECT_EQ(CodeOf(result), platform::ReplacedFileChanged);
    EXPECT_EQ(result.added, 0u);
    std::string kept = old;
    for (int i = 0; i < MonthTries; ++i) kept += sysop;
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), kept);
    EXPECT_FALSE(fakedos::ReplacementOpen());
}

// For a run that offers its entries itself: a month changed under the
// update is read again from the file as it is now, against the entries as
// the finish offers them then.
TEST_F(AppendEntriesTest, AChangedUpdateBeginsAgainFromTheNewText) {
    fakedos::PutFile("TODAY.JUL", "S0701Old\r\n");
    MonthUpdate update;
    Begin(update, "TODAY.JUL", Offer({{"S0704Mine"}}));
    fakedos::BeforeNextCommit([] { fakedos::PutFile("TODAY.JUL", "S0701Old\r\nS0704Mine\r\n"); });
    update.Finish(Offer({{"S0704Mine"}, {"S0705Next"}}));
    EXPECT_FALSE(update.Result().Refused());
    EXPECT_EQ(update.Result().present, 1u);
    EXPECT_EQ(update.Result().added, 1u);
    EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), "S0701Old\r\nS0704Mine\r\nS0705Next\r\n");
    EXPECT_FALSE(fakedos::ReplacementOpen());
}

// Only a regular file of one name is replaced; anything else is refused
// when the month is begun, before it is read.
TEST_F(AppendEntriesTest, AFileThatANewFileWouldNotStandForIsRefusedUnread) {
    using platform::FileKind;
    struct Case {
        FileKind kind;
        uint64_t links;
    };
    const Case cases[] = {{FileKind::CharacterDevice, 1}, {FileKind::BlockDevice, 1}, {FileKind::Fifo, 1},
                          {FileKind::Socket, 1},          {FileKind::Directory, 2},   {FileKind::Regular, 2},
                          {FileKind::Regular, 5}};
    for (const Case& c : cases) {
        const std::string what = std::to_string(static_cast<int>(c.kind)) + "/" + std::to_string(c.links);
        runstate::ResetRunState();
        fakedos::PutFile("TODAY.JUL", "S0701Old\r\n");
        fakedos::SetFileKind("TODAY.JUL", c.kind, c.links);
        MonthUpdate update;
        Begin(update, "TODAY.JUL", Offer({{"S0704New"}}));
        const Refusal& why = update.Result().refusal;
        if (c.kind == FileKind::Regular) {
            ASSERT_TRUE(std::holds_alternative<refusal::ManyNames>(why)) << what;
            EXPECT_EQ(std::get<refusal::ManyNames>(why).names, c.links) << what;
        } else {
            ASSERT_TRUE(std::holds_alternative<refusal::NotAFile>(why)) << what;
            EXPECT_EQ(std::get<refusal::NotAFile>(why).kind, c.kind) << what;
        }
        EXPECT_TRUE(fakedos::CallsOf(fakedos::CallKind::Open).empty()) << what;
        update.Finish(Offer({{"S0704New"}}));
        EXPECT_EQ(update.Result().added, 0u) << what;
        EXPECT_EQ(fakedos::FileBytes("TODAY.JUL"), "S0701Old\r\n") << what;
        EXPECT_FALSE(fakedos::ReplacementOpen()) << what;
    }
}

TEST_F(AppendEntriesTest, AnImportedMonthPassesTqcheck) {
    const std::string words = "A long entry that goes on and on, well past what one line of the display shows "
                              "to a caller, so that it has to be wrapped into continuations";
    Entries entries;
    EntryTally tally;
    for (uint16_t day = 1; day <= 31; ++day) {
        const CalendarEntry entry{7, day, day % 2 ? words : "Big Cat day \xE2\x80\x94 caf\xC3\xA9", {"more", words}};
        for (char type : {'S', 'B', 'R'}) entries.push_back(EntryLines(entry, type, tally));
    }
    for (int i = 0; i < 60; ++i) entries.push_back({"S0704Crowded day, entry " + std::to_string(i)});
    fakedos::PutFile("TODAY.JUL", "S0704Already here\r\n\x1a");
    const MonthImport result = AppendEntries("TODAY.JUL", entries);
    EXPECT_GT(result.dayFull, 0u);

    const tqcheck::FileReport report = tqcheck::CheckMonthFile("TODAY.JUL", 7);
    EXPECT_EQ(report.error, 0);
    for (const tqcheck::Finding& f : report.findings) ADD_FAILURE() << f.line << ": " << f.text;
    EXPECT_TRUE(report.summary.daysWithoutEntry.empty());
}

}  // namespace
}  // namespace tqimport
