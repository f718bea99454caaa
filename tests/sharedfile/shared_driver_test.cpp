/*
 * Runs the shared file driver through the ordinary text operations on top of a fake DOS, which
 * keeps files in memory and records each call with its handle, access code and byte counts. A test
 * usually puts a file in place, binds a record by name or handle, opens, reads or writes and
 * closes it, then compares the recorded calls and the bytes left in the file. State is shared in
 * three places: the fake DOS, the pending result taken by IoResult, and the global DosOpenMode,
 * which the driver must set back after opens and closes. Call lists are cleared between steps so
 * that each comparison covers one step.
 */
#include "sharedfile/shared_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_errors.h"
#include "runtime/io_result.h"
#include "runtime/line_reader.h"
#include "runtime/open_mode.h"
#include "runtime/text_file.h"
#include "support/fake_dos.h"
#include "support/reference_lines.h"
#include "support/run_state.h"

namespace sharedfile {
namespace {

using fakedos::CallKind;
using fakedos::DosCall;
using runtime::IoResult;
using runtime::TextFileRecord;

constexpr const char* Name = "EVENTS.TXT";

// The byte counts asked for, as opposed to the counts that Done lists. A read near the end of a
// file asks for 128 and gets fewer.
std::vector<uint16_t> Counts(const std::vector<DosCall>& calls) {
    std::vector<uint16_t> counts;
    for (const DosCall& call : calls) counts.push_back(call.count);
    return counts;
}

// The bytes that were really moved; a 0 for a read means the end of the file was reached.
std::vector<uint16_t> Done(const std::vector<DosCall>& calls) {
    std::vector<uint16_t> done;
    for (const DosCall& call : calls) done.push_back(call.done);
    return done;
}

class SharedDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the binding, so that the record is bound in a fresh state. Tests rely
        // on starting without files or recorded calls.
        runstate::ResetRunState();
        AssignShared(file, Name);
    }

    // The state after a failed open. An ordinary close differs: it leaves the number of the closed
    // handle in the record.
    void ExpectClosedWithoutHandle() {
        EXPECT_EQ(file.StreamMode, runtime::StreamClosed);
        EXPECT_EQ(file.DosHandle, platform::NoHandle);
        EXPECT_EQ(runtime::DosOpenMode, runtime::DefaultOpenMode);
    }

    TextFileRecord file;
};

// ---- Binding -------------------------------------------------------------

TEST_F(SharedDriverTest, BindingSetsItsFieldsAndLeavesTheRestAlone) {
    TextFileRecord record;
    // The fields get odd values first, so the checks can tell a field that the binding sets from
    // one that it leaves alone.
    record.DosHandle = 7;
    record.StreamMode = runtime::StreamInput;
    record.ReservedWord = 0x1234;
    record.BufferPos = 11;
    record.BufferEnd = 22;
    std::memset(record.UserArea, 0xAB, sizeof record.UserArea);
    // Filled to the end without a zero, so a name that was copied without its terminator would
    // fail the string comparison below.
    std::memset(record.FileName, 'Q', sizeof record.FileName);
    AssignShared(record, " Mixed case.Txt ");

    EXPECT_EQ(record.DosHandle, platform::NoHandle);
    EXPECT_EQ(record.StreamMode, runtime::StreamClosed);
    EXPECT_EQ(record.BufferSize, 128);
    EXPECT_EQ(record.BufferPtr, record.Buffer);
    EXPECT_EQ(record.OpenHook, &SharedOpen);
    EXPECT_STREQ(record.FileName, " Mixed case.Txt ") << "taken unchanged";
    EXPECT_EQ(record.ReservedWord, 0x1234);
    EXPECT_EQ(record.BufferPos, 11);
    EXPECT_EQ(record.BufferEnd, 22);
    // The last byte of the user area is untouched, so the binding does not clear the record as a
    // whole.
    EXPECT_EQ(record.UserArea[15], 0xAB);
    // The name takes at most 64 characters and a zero, 65 bytes at indexes 0 to 64; index 65 is
    // the first that must keep its old value.
    EXPECT_EQ(record.FileName[65], 'Q') << "only the first 65 bytes are copied";
    EXPECT_TRUE(fakedos::Calls().empty()) << "binding opens nothing";
}

// A record bound to a handle its program opened reads as one bound by name,
// with no open of its own, and its close closes that handle.
TEST_F(SharedDriverTest, ARecordBoundToAHandleReadsItAndClosesIt) {
    fakedos::PutFile(Name, "one\r\ntwo\r\n");
    platform::DosHandle handle;
    ASSERT_EQ(platform::OpenHandle(Name, 0x40, handle), 0);
    // Removes the test's own open from the list, so an open made by the driver would stand out.
    fakedos::ClearCalls();
    AssignSharedHandle(file, handle);
    runtime::ResetText(file);
    ASSERT_EQ(IoResult(), 0);
    core::Text line;
    reference::ReadLine(file, line);
    EXPECT_EQ(line.View(), "one");
    runtime::CloseText(file);
    EXPECT_EQ(IoResult(), 0);
    // The close sets the access mode back, which asks for the version.
    std::vector<DosCall> calls;
    for (const DosCall& call : fakedos::Calls()) {
        if (call.kind != CallKind::Version) calls.push_back(call);
    }
    ASSERT_FALSE(calls.empty());
    // Everything but the last call must be a read on the given handle. Written as i + 1 because
    // size() is unsigned.
    for (size_t i = 0; i + 1 < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, CallKind::Read);
        EXPECT_EQ(calls[i].handle, handle);
    }
    EXPECT_EQ(calls.back().kind, CallKind::Close);
    EXPECT_EQ(calls.back().handle, handle);
    const size_t callsAfterClose = fakedos::Calls().size();

    // Only for reading: a rewrite is refused and writes nothing.
    AssignSharedHandle(file, handle);
    // The handle number is already closed at this point, which does no harm: the refusal comes
    // before any DOS call, as the unchanged call count below shows.
    runtime::RewriteText(file);
    EXPECT_EQ(IoResult(), platform::DosInvalidAccessCode);
    EXPECT_EQ(file.StreamMode, runtime::StreamClosed);
    EXPECT_EQ(fakedos::Calls().size(), callsAfterClose);
}

TEST_F(SharedDriverTest, ToZeroTerminatedCopiesAndEnds) {
    char buffer[8];
    std::memset(buffer, 'Q', sizeof buffer);
    // An empty text still has to write its zero, since the buffer is full of Q.
    ToZeroTerminated("", buffer, sizeof buffer);
    EXPECT_EQ(buffer[0], '\0');
    ToZeroTerminated("ABC", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "ABC");
    // 8 bytes hold 7 characters and the zero, so "ABCDEFGHIJ" is cut to "ABCDEFG" and not left
    // without an end.
    ToZeroTerminated("ABCDEFGHIJ", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "ABCDEFG");
}

TEST_F(SharedDriverTest, EachRecordOpensItsOwnName) {
    fakedos::PutFile("A.TXT", "a");
    fakedos::PutFile("B.TXT", "b");
    TextFileRecord a;
    TextFileRecord b;
    AssignShared(a, "A.TXT");
    // Bound after a and before a is opened: a name kept in one place for all records would now be
    // B.TXT, and the open below would ask for it.
    AssignShared(b, "B.TXT");
    runtime::ResetText(a);
    EXPECT_EQ(IoResult(), 0);
    const std::vector<DosCall> opens = fakedos::CallsOf(CallKind::Open);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(opens[0].name, "A.TXT");
    runtime::CloseText(a);
}

TEST_F(SharedDriverTest, NameOf64CharactersIsOpenedWhole) {
    // 30 + 30 + 4 characters, the longest name that fits the 65 bytes with its zero. Mixed case
    // shows that the name reaches DOS unchanged.
    const std::string name = std::string(30, 'a') + std::string(30, 'B') + "x.Tx";
    ASSERT_EQ(name.size(), 64u);
    AssignShared(file, name);
    EXPECT_EQ(std::string(file.FileName), name);
    // Rewrite goes through a DOS create and reset through an open, so both paths are checked for
    // the full name.
    runtime::RewriteText(file);
    EXPECT_EQ(IoResult(), 0);
    runtime::CloseText(file);
    runtime::ResetText(file);
    EXPECT_EQ(IoResult(), 0);
    const std::vector<DosCall> creates = fakedos::CallsOf(CallKind::Create);
    const std::vector<DosCall> opens = fakedos::CallsOf(CallKind::Open);
    ASSERT_EQ(creates.size(), 1u);
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_EQ(creates[0].name, name);
    EXPECT_EQ(opens[0].name, name);
}

TEST_F(SharedDriverTest, LongerNameIsRefusedWith3AndNoDosOpen) {
    for (size_t length : {size_t{65}, size_t{66}, size_t{255}}) {
        const std::string name(length, 'N');
        // A file under the first 64 characters exists, so an open with a cut name would succeed
        // and touch the wrong file.
        fakedos::PutFile(name.substr(0, 64), "a shorter name must not be opened");
        AssignShared(file, name);
        for (void (*open)(TextFileRecord&) : {&runtime::ResetText, &runtime::RewriteText, &runtime::AppendText}) {
            SCOPED_TRACE(length);
            fakedos::ClearCalls();
            open(file);
            // The refusal must come from the driver itself, since no open or create reaches DOS;
            // the caller sees code 3, as for a bad path.
            EXPECT_EQ(IoResult(), platform::DosPathNotFound);
            ExpectClosedWithoutHandle();
            EXPECT_TRUE(fakedos::CallsOf(CallKind::Open).empty());
            EXPECT_TRUE(fakedos::CallsOf(CallKind::Create).empty());
        }
    }
}

// ---- Input ---------------------------------------------------------------

TEST_F(SharedDriverTest, InputOpenOfMissingFileGives2AndStaysClosed) {
    // A value other than the default, so the check below proves that a failed open sets the mode
    // back too.
    runtime::DosOpenMode = 0x20;
    runtime::ResetText(file);
    EXPECT_EQ(IoResult(), platform::DosFileNotFound);
    ExpectClosedWithoutHandle();
}

TEST_F(SharedDriverTest, InputOpenAsksReadDenyNoneForTheVersion) {
    struct VersionCase {
        // The access code expected at the DOS open. Sharing modes came with DOS 3, so on 2.11 the
        // driver must ask for plain reading, 0x00, and from 3 on for reading with deny none, 0x40.
        uint8_t major, minor, accessCode;
    };
    fakedos::PutFile(Name, "text\r\n");
    // Version 2 stands between two later ones, so a choice made once and remembered would fail.
    for (const VersionCase& c : {VersionCase{3, 30, 0x40}, VersionCase{2, 11, 0x00}, VersionCase{5, 0, 0x40}}) {
        SCOPED_TRACE(testing::Message() << int{c.major} << "." << int{c.minor});
        fakedos::SetVersion(c.major, c.minor);
        fakedos::ClearCalls();
        // Left by some other code: the driver must choose its own access code and not pass this
        // one on.
        runtime::DosOpenMode = 0x41;
        runtime::ResetText(file);
        EXPECT_EQ(IoResult(), 0);
        const std::vector<DosCall> opens = fakedos::CallsOf(CallKind::Open);
        ASSERT_EQ(opens.size(), 1u);
        EXPECT_EQ(opens[0].accessCode, c.accessCode);
        EXPECT_EQ(file.StreamMode, runtime::StreamInput);
        EXPECT_EQ(file.DosHandle, opens[0].handle);
        EXPECT_EQ(runtime::DosOpenMode, runtime::DefaultOpenMode) << "set back after the open";
        runtime::CloseText(file);
    }
}

TEST_F(SharedDriverTest, InputReadsIn128ByteReadsUntilAReadOfNothing) {
    std::string bytes;
    std::vector<std::string> lines;
    for (int i = 0; i < 30; ++i) {
        // Counting from 10 keeps the number at two digits: 8 characters and CR LF are 10 bytes a
        // line, 300 in all.
        lines.push_back("line " + std::to_string(10 + i) + ".");
        bytes += lines.back() + "\r\n";
    }
    ASSERT_EQ(bytes.size(), 300u);
    fakedos::PutFile(Name, bytes);
    runtime::ResetText(file);
    std::vector<std::string> read;
    core::Text line;
    // The limit of 40 ends the loop if the end test stays false; 30 lines are expected.
    while (!reference::EndOfText(file) && read.size() < 40) {
        reference::ReadLine(file, line);
        read.emplace_back(line.View());
    }
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(read, lines);
    const std::vector<DosCall> reads = fakedos::CallsOf(CallKind::Read);
    EXPECT_EQ(Counts(reads), (std::vector<uint16_t>{128, 128, 128, 128}));
    // 300 bytes come as 128, 128 and 44. The short read does not count as the end; a further read
    // that returns nothing does.
    EXPECT_EQ(Done(reads), (std::vector<uint16_t>{128, 128, 44, 0}));
}

// An input record has no flush hook, so a line read calls nothing after it:
// reading a file line by line makes only the open, the 128-byte reads (two
// of nothing at the end: the last line's read and the end test each ask)
// and the close, whether it
// was bound by name or to a handle. Output keeps its flush hook.
TEST_F(SharedDriverTest, InputRecordsHaveNoFlushHookAndMakeOnlyTheirReads) {
    // 200 + 2 + 60 + 2 + 4 are 268 bytes: two full reads and one of 12. "last" has no CR, so its
    // line read asks once more and gets 0, and the end test asks again.
    const std::string bytes = std::string(200, 'x') + "\r\n" + std::string(60, 'y') + "\r\nlast";
    fakedos::PutFile(Name, bytes);
    const auto readAll = [this] {
        std::vector<std::string> read;
        core::Text line;
        while (!reference::EndOfText(file) && read.size() < 10) {
            reference::ReadLine(file, line);
            read.emplace_back(line.View());
        }
        EXPECT_EQ(IoResult(), 0);
        return read;
    };
    const std::vector<std::string> lines = {std::string(200, 'x'), std::string(60, 'y'), "last"};
    // Version queries are left out, as they come from setting the access mode and not from work on
    // the file.
    const auto kinds = [] {
        std::vector<CallKind> seen;
        for (const DosCall& call : fakedos::Calls()) {
            if (call.kind != CallKind::Version) seen.push_back(call.kind);
        }
        return seen;
    };
    const std::vector<CallKind> reads(5, CallKind::Read);

    fakedos::ClearCalls();
    runtime::ResetText(file);
    EXPECT_EQ(file.FlushHook, nullptr);
    EXPECT_EQ(readAll(), lines);
    runtime::CloseText(file);
    std::vector<CallKind> expected = {CallKind::Open};
    expected.insert(expected.end(), reads.begin(), reads.end());
    expected.push_back(CallKind::Close);
    EXPECT_EQ(kinds(), expected);
    EXPECT_EQ(Done(fakedos::CallsOf(CallKind::Read)), (std::vector<uint16_t>{128, 128, 12, 0, 0}));

    platform::DosHandle handle;
    ASSERT_EQ(platform::OpenHandle(Name, 0x40, handle), 0);
    fakedos::ClearCalls();
    AssignSharedHandle(file, handle);
    runtime::ResetText(file);
    EXPECT_EQ(file.FlushHook, nullptr);
    EXPECT_EQ(readAll(), lines);
    runtime::CloseText(file);
    // With a handle the same calls are expected without the leading open.
    expected.erase(expected.begin());
    EXPECT_EQ(kinds(), expected);

    // Binds by name again, because a record bound to a handle refuses to write.
    AssignShared(file, Name);
    runtime::RewriteText(file);
    EXPECT_EQ(file.FlushHook, &SharedFlush);
    runtime::CloseText(file);
    runtime::AppendText(file);
    EXPECT_EQ(file.FlushHook, &SharedFlush);
    runtime::CloseText(file);
}

TEST_F(SharedDriverTest, RefusedReadGivesItsCodeAndHandsOnNothing) {
    // 127 characters and the CR fill the first read, so the LF is the first byte of the second.
    fakedos::PutFile(Name, std::string(127, 'a') + "\r" + "\nsecond line\r\n");
    // Lets one read succeed and refuses those after it.
    fakedos::FailReads(Name, platform::CriticalReadFault, 1);
    runtime::ResetText(file);
    core::Text line;
    reference::ReadLine(file, line);  // its LF would be in the refused read
    // The line was complete when the read failed, so its text is kept and the error is reported
    // beside it.
    EXPECT_EQ(line.View(), std::string(127, 'a'));
    EXPECT_EQ(IoResult(), platform::CriticalReadFault);
    // Both positions are 0, so the bytes of the first read cannot be handed on a second time.
    EXPECT_EQ(file.BufferEnd, 0);
    EXPECT_EQ(file.BufferPos, 0);
    // The result was taken, so the end test asks DOS again and is refused again; it answers true
    // and leaves the code pending.
    EXPECT_TRUE(reference::EndOfText(file));
    EXPECT_EQ(IoResult(), platform::CriticalReadFault);

    fakedos::FailReads(Name, platform::DosAccessDenied);
    runtime::ResetText(file);
    reference::ReadLine(file, line);
    EXPECT_TRUE(line.Empty());
    EXPECT_EQ(IoResult(), platform::DosAccessDenied);
}

// ---- Output --------------------------------------------------------------

TEST_F(SharedDriverTest, OutputOpenEmptiesAnExistingFile) {
    fakedos::PutFile(Name, std::string(1000, 'o'));
    runtime::RewriteText(file);
    EXPECT_EQ(IoResult(), 0);
    // Checked before the close: the file is emptied by the create itself, not by a later write.
    EXPECT_EQ(fakedos::FileBytes(Name), "");
    EXPECT_TRUE(fakedos::CallsOf(CallKind::Open).empty());
    ASSERT_EQ(fakedos::CallsOf(CallKind::Create).size(), 1u);
    EXPECT_EQ(file.StreamMode, runtime::StreamOutput);
    runtime::CloseText(file);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_TRUE(fakedos::FileExists(Name));
    EXPECT_EQ(fakedos::FileBytes(Name), "");
}

TEST_F(SharedDriverTest, OutputOpenRefusedGivesItsCodeAndAClosedRecord) {
    fakedos::PutFile(Name, "old");
    // DOS refuses to create over a read-only file, so the old bytes must survive the failed open.
    fakedos::SetReadOnly(Name);
    runtime::RewriteText(file);
    EXPECT_EQ(IoResult(), platform::DosAccessDenied);
    ExpectClosedWithoutHandle();
    EXPECT_EQ(fakedos::FileBytes(Name), "old");

    AssignShared(file, "NODIR\\OUT.BBS");
    runtime::RewriteText(file);
    EXPECT_EQ(IoResult(), platform::DosPathNotFound);
    ExpectClosedWithoutHandle();
}

TEST_F(SharedDriverTest, OutputReachesDosInFullBuffersAndAFinalWrite) {
    struct WriteCase {
        size_t characters;
        std::vector<uint16_t> writes;
    };
    // The close makes a final write even when the buffer is empty, as 256 characters give 128, 128
    // and 0. In DOS a write of 0 bytes sets the file's end at the current position, which an
    // append depends on to cut off old text.
    const WriteCase cases[] = {
        {300, {128, 128, 44}},
        {256, {128, 128, 0}},
        {0, {0}},
        {5, {5}},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.characters);
        fakedos::ClearCalls();
        std::string text;
        for (size_t i = 0; i < c.characters; ++i) text.push_back(static_cast<char>('a' + i % 26));
        runtime::RewriteText(file);
        runtime::WriteString(file, text);
        runtime::CloseText(file);
        EXPECT_EQ(IoResult(), 0);
        EXPECT_EQ(Counts(fakedos::CallsOf(CallKind::Write)), c.writes);
        EXPECT_EQ(fakedos::FileBytes(Name), text);
    }
}

TEST_F(SharedDriverTest, StatementsAddNoDosCallsUntilTheBufferFills) {
    runtime::RewriteText(file);
    fakedos::ClearCalls();
    runtime::WriteString(file, "Heading");
    runtime::WriteLineEnd(file);
    // 7 characters, CR LF and 117 more make 126. The next CR LF brings it to 128 and causes the
    // one write.
    runtime::WriteString(file, std::string(117, '*'));  // 126 in the buffer
    EXPECT_TRUE(fakedos::Calls().empty());
    runtime::WriteLineEnd(file);
    EXPECT_EQ(fakedos::CallsOf(CallKind::Write).size(), 1u);
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(SharedDriverTest, ShortWriteGives101) {
    fakedos::SetFreeSpace(200);
    runtime::RewriteText(file);
    runtime::WriteString(file, std::string(300, 'w'));
    // With room for 200 bytes the first write stores 128 and the second just 72. DOS reports that
    // as success with a smaller count, so the driver has to compare the counts to find the full
    // disk.
    EXPECT_EQ(IoResult(), runtime::IoDiskWrite);
    runtime::CloseText(file);
    EXPECT_EQ(fakedos::FileBytes(Name).size(), 200u);

    // A short final write, at close.
    fakedos::SetFreeSpace(10);
    runtime::RewriteText(file);
    runtime::WriteString(file, std::string(20, 'w'));
    // 20 characters are still in the buffer, so nothing has failed yet; the close writes 10 of
    // them and reports 101.
    EXPECT_EQ(IoResult(), 0);
    runtime::CloseText(file);
    EXPECT_EQ(IoResult(), runtime::IoDiskWrite);
    EXPECT_EQ(file.StreamMode, runtime::StreamClosed);
}

TEST_F(SharedDriverTest, RefusedWriteGivesDosCode) {
    fakedos::PutFile(Name, "");
    fakedos::FailWrites(Name, platform::CriticalWriteFault);
    runtime::RewriteText(file);
    // A rewrite writes no data, so the open succeeds although writes are refused.
    EXPECT_EQ(IoResult(), 0);
    runtime::WriteString(file, std::string(200, 'w'));
    // When DOS gives a code of its own, that code is passed on; 101 stands for a write that
    // succeeded short.
    EXPECT_EQ(IoResult(), platform::CriticalWriteFault);
    runtime::WriteString(file, "abc");
    runtime::CloseText(file);
    EXPECT_EQ(IoResult(), platform::CriticalWriteFault);
    // The final write fails as well, yet the handle is closed exactly once and does not stay open
    // in DOS.
    EXPECT_EQ(fakedos::CallsOf(CallKind::Close).size(), 1u);
}

// ---- Append --------------------------------------------------------------

struct AppendCase {
    const char* what;
    std::optional<std::string> bytes;  // none: no such file
    // The offset at which new text must start, and so the length of the old text that is kept.
    size_t position;
};

// The filler runs from A to W and so holds no 26 by itself. The offsets in at must be below size.
std::string WithCtrlZ(size_t size, std::vector<size_t> at) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>('A' + i % 23));
    for (size_t i : at) bytes[i] = 26;
    return bytes;
}

// A Ctrl-Z counts near the end of the file alone. In 256 bytes one at 10 is text and the append
// starts at 256; with 50 and 290 in 300 bytes the 290 counts. Of two marks near the end the first
// wins, so 260 and 280 give 260.
std::vector<AppendCase> AppendCases() {
    return {
        {"missing file", std::nullopt, 0},
        {"empty file", "", 0},
        {"200 bytes, Ctrl-Z at 150", WithCtrlZ(200, {150}), 150},
        {"256 bytes, only Ctrl-Z at 10", WithCtrlZ(256, {10}), 256},
        {"128 bytes, last one Ctrl-Z", WithCtrlZ(128, {127}), 127},
        {"100 bytes, no Ctrl-Z", WithCtrlZ(100, {}), 100},
        {"300 bytes, Ctrl-Z at 50 and 290", WithCtrlZ(300, {50, 290}), 290},
        {"300 bytes, Ctrl-Z at 260 and 280", WithCtrlZ(300, {260, 280}), 260},
        {"129 bytes, Ctrl-Z first of the last block", WithCtrlZ(129, {128}), 128},
        {"a lone Ctrl-Z", WithCtrlZ(1, {0}), 0},
    };
}

// Appending writes from the append point, and the file ends where the new
// text ends: nothing of the old text behind the point survives.
TEST_F(SharedDriverTest, AppendStartsAtTheFirstCtrlZOfTheLastBlock) {
    for (const AppendCase& c : AppendCases()) {
        // Writing nothing is a case of its own: the file must still be cut at the append point, by
        // the empty write at the close.
        for (const std::string added : {"", "0123456789"}) {
            SCOPED_TRACE(std::string(c.what) + (added.empty() ? ", nothing written" : ", 10 written"));
            // Clears the fake DOS but not the record, which keeps its binding and is opened again
            // for each case.
            fakedos::Reset();
            if (c.bytes) fakedos::PutFile(Name, *c.bytes);
            runtime::AppendText(file);
            ASSERT_EQ(IoResult(), 0);
            EXPECT_EQ(file.StreamMode, runtime::StreamOutput);
            runtime::WriteString(file, added);
            runtime::CloseText(file);
            EXPECT_EQ(IoResult(), 0);
            ASSERT_TRUE(fakedos::FileExists(Name));
            // For 200 bytes with a mark at 150 this is the first 150 bytes plus the added text:
            // 150 or 160 bytes, without the Ctrl-Z. A missing file counts as empty.
            EXPECT_EQ(fakedos::FileBytes(Name), c.bytes.value_or("").substr(0, c.position) + added);
        }
    }
}

TEST_F(SharedDriverTest, AppendOpensReadWriteCompatibleOnEveryVersion) {
    fakedos::PutFile(Name, "old");
    for (uint8_t major : {uint8_t{2}, uint8_t{3}, uint8_t{5}}) {
        fakedos::SetVersion(major, 0);
        fakedos::ClearCalls();
        // A sharing mode left in the global must not reach this open either.
        runtime::DosOpenMode = 0x40;
        runtime::AppendText(file);
        EXPECT_EQ(IoResult(), 0);
        const std::vector<DosCall> opens = fakedos::CallsOf(CallKind::Open);
        ASSERT_EQ(opens.size(), 1u);
        // Reading and writing are both needed: the append search reads the end of the file before
        // text is written.
        EXPECT_EQ(opens[0].accessCode, 0x02) << int{major};
        EXPECT_TRUE(fakedos::CallsOf(CallKind::Create).empty());
        EXPECT_EQ(runtime::DosOpenMode, runtime::DefaultOpenMode);
        runtime::CloseText(file);
    }
}

TEST_F(SharedDriverTest, AppendWhereCreateFailsToo) {
    AssignShared(file, "NODIR\\LOG.TXT");
    runtime::AppendText(file);
    EXPECT_EQ(IoResult(), platform::DosPathNotFound);
    ExpectClosedWithoutHandle();
    // The failed open leads to one attempt to create the file, and the code reported is the one
    // that remains when this fails too.
    EXPECT_EQ(fakedos::CallsOf(CallKind::Create).size(), 1u);
}

// A move of the file pointer that fails during the append search: the open
// fails, its handle is closed, and the file keeps every byte.
TEST_F(SharedDriverTest, AppendSearchSeekFailureFailsTheOpen) {
    constexpr uint16_t SeekError = 25;
    const std::string bytes = WithCtrlZ(200, {150});
    // The number of seeks that succeed before one fails. Opening for append makes at least three,
    // so the failure is tried at each of these steps.
    for (int okSeeks : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "seek " << okSeeks + 1 << " fails");
        fakedos::Reset();
        fakedos::PutFile(Name, bytes);
        fakedos::FailSeeks(Name, SeekError, okSeeks);
        runtime::AppendText(file);
        EXPECT_EQ(IoResult(), SeekError);
        ExpectClosedWithoutHandle();
        const std::vector<DosCall> opens = fakedos::CallsOf(CallKind::Open);
        const std::vector<DosCall> closes = fakedos::CallsOf(CallKind::Close);
        ASSERT_EQ(opens.size(), 1u);
        ASSERT_EQ(closes.size(), 1u);
        // The file was already open when the search failed, so the driver has to close that very
        // handle; the record no longer shows it.
        EXPECT_EQ(closes[0].handle, opens[0].handle);
        // Even an empty write is ruled out here, as it would cut the file at whatever position the
        // failed seek left.
        EXPECT_TRUE(fakedos::CallsOf(CallKind::Write).empty());
        EXPECT_TRUE(fakedos::CallsOf(CallKind::Create).empty());
        EXPECT_EQ(fakedos::FileBytes(Name), bytes);
    }
}

TEST_F(SharedDriverTest, AppendSearchReadFailureAppendsAtTheEnd) {
    const std::string bytes = WithCtrlZ(200, {150});
    fakedos::PutFile(Name, bytes);
    // Unlike a failed seek, a refused read does not fail the open: no mark can be looked for, so
    // the text goes to the end of the file. The Ctrl-Z at 150 stays, and all 200 old bytes come
    // before "XY".
    fakedos::FailReads(Name, platform::CriticalReadFault);
    runtime::AppendText(file);
    EXPECT_EQ(IoResult(), 0);
    runtime::WriteString(file, "XY");
    runtime::CloseText(file);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(fakedos::FileBytes(Name), bytes + "XY");
}

// ---- Closing and reopening -------------------------------------------------

TEST_F(SharedDriverTest, ClosingTwiceMakesNoSecondDosCall) {
    fakedos::PutFile(Name, "text\r\n");
    runtime::ResetText(file);
    const platform::DosHandle handle = file.DosHandle;
    runtime::CloseText(file);
    EXPECT_EQ(IoResult(), 0);
    // The record still holds a number that DOS may give to another file, so a second close must be
    // stopped by the mode, before it reaches DOS.
    EXPECT_EQ(file.DosHandle, handle) << "keeps the number of the closed handle";
    fakedos::ClearCalls();
    runtime::CloseText(file);
    EXPECT_EQ(IoResult(), runtime::IoFileNotOpen);
    EXPECT_TRUE(fakedos::Calls().empty());
}

TEST_F(SharedDriverTest, CloseSetsTheOpenModeBack) {
    fakedos::PutFile(Name, "text\r\n");
    runtime::ResetText(file);
    // Changed after the open, so the default found below can come from the close alone.
    runtime::DosOpenMode = 0x40;
    fakedos::ClearCalls();
    runtime::CloseText(file);
    EXPECT_EQ(runtime::DosOpenMode, runtime::DefaultOpenMode);
    // Setting the mode back asks for the DOS version once.
    EXPECT_EQ(fakedos::CallsOf(CallKind::Version).size(), 1u);
    ASSERT_EQ(fakedos::CallsOf(CallKind::Close).size(), 1u);
}

TEST_F(SharedDriverTest, ReopeningClosesTheOldHandleFirst) {
    fakedos::PutFile(Name, "first\r\nsecond\r\n");
    runtime::ResetText(file);
    const platform::DosHandle first = file.DosHandle;
    core::Text line;
    // Reads one line so that the buffer still holds "second"; if the reopening kept the buffer,
    // the next line read would give that.
    reference::ReadLine(file, line);
    fakedos::ClearCalls();
    runtime::ResetText(file);
    EXPECT_EQ(IoResult(), 0);
    std::vector<CallKind> fileCalls;
    for (const DosCall& call : fakedos::Calls()) {
        if (call.kind != CallKind::Version) fileCalls.push_back(call.kind);
    }
    // The order matters: opening first would overwrite the old handle in the record, and it could
    // no longer be closed.
    EXPECT_EQ(fileCalls, (std::vector<CallKind>{CallKind::Close, CallKind::Open}));
    EXPECT_EQ(fakedos::CallsOf(CallKind::Close)[0].handle, first);
    reference::ReadLine(file, line);
    EXPECT_EQ(line.View(), "first") << "read again from the start";

    // Closed, then opened again under the same binding.
    runtime::CloseText(file);
    // No new binding is made, so name and open hook must have survived the close.
    runtime::RewriteText(file);
    runtime::WriteString(file, "new");
    runtime::CloseText(file);
    EXPECT_EQ(IoResult(), 0);
    EXPECT_EQ(fakedos::FileBytes(Name), "new");
}

}  // namespace
}  // namespace sharedfile
