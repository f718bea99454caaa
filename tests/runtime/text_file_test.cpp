/*
 * Checks the text file operations against a device held in memory that logs the hook calls made on
 * it, so a test can compare the text and also the number and order of reads, writes, flushes and
 * closes. The fixture binds one record to the device; tests open it, set a failure code or byte
 * source on Device, run operations and then take the pending result with IoResult. That result and
 * Device are shared by everything that runs, so each test starts by clearing both. The last part
 * runs ReadLines and a plain loop of EndOfText and ReadLine over the same bytes and demands
 * identical outcomes.
 */
#include "runtime/text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "runtime/io_result.h"
#include "runtime/line_reader.h"
#include "support/memory_device.h"
#include "support/reference_lines.h"

namespace runtime {
namespace {

using namespace std::string_literals;
using reference::EndOfText;
using reference::ReadLine;

class TextFileTest : public ::testing::Test {
protected:
    // The pending result outlives a test, and a result left over would make the operations do
    // nothing. The device is replaced whole, so failure codes and counters set by an earlier test
    // are gone too.
    void SetUp() override {
        DiscardIoResult();
        Device = MemoryDevice{};
        file.BufferSize = TextBufferSize;
        // The buffer in use is the record's own 128 bytes, reached through a pointer, so pointer
        // and size have to be set together before an open.
        file.BufferPtr = file.Buffer;
        file.OpenHook = &MemoryOpen;
    }

    void TearDown() override { DiscardIoResult(); }

    // Opens for input on the given bytes; the log starts empty afterwards.
    void OpenInput(const std::string& bytes, size_t chunk = TextBufferSize) {
        // The device has to hold the bytes, rewound to the start, before the open; chunk caps what
        // a single read hands over, which lets a test move the read boundaries.
        Device.source = bytes;
        Device.readPos = 0;
        Device.chunk = chunk;
        ResetText(file);
        // A failed ASSERT leaves this helper only, not the test that called it, so the test runs
        // on after its own failed open.
        ASSERT_EQ(IoResult(), 0);
        Device.log.clear();
    }

    // Clears the log but no failure code, so a code meant for a later write must be set after this
    // call and one for the open would fail it here.
    void OpenOutput() {
        RewriteText(file);
        ASSERT_EQ(IoResult(), 0);
        Device.log.clear();
    }

    // Stops at 100 lines so that an end test that stays false cannot hang the run. A pending
    // result also ends the loop, because EndOfText is true then; callers have to check IoResult
    // afterwards to tell a failure from the end.
    std::vector<std::string> ReadAllLines() {
        std::vector<std::string> lines;
        core::Text line;
        while (!EndOfText(file) && lines.size() < 100) {
            ReadLine(file, line);
            lines.emplace_back(line.View());
        }
        return lines;
    }

    size_t CountOf(const std::string& hook) const {
        return static_cast<size_t>(std::count(Device.log.begin(), Device.log.end(), hook));
    }

    TextFileRecord file;
};

// ---- Line rules --------------------------------------------------------

struct LineCase {
    // Shown in the trace, since one test body runs through the whole table.
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
};

// 255 characters are the most a line keeps. One more character, as in X255 plus "y", is cut from
// the line and skipped up to its line end.
const std::string X255(255, 'x');

// Expected lines follow from two rules: a CR ends a line, and one LF straight after it goes with
// it. So "a\r\n\nb\r\n" gives "a", then the second LF opens the line "\nb". Lengths of 126 and 127
// put the line end at the edge of the 128-byte buffer: 127 characters and a CR fill it, and the LF
// comes with the next read. Literals are split after \x1A because a hex escape would swallow a
// following b or c as a further digit.
std::vector<LineCase> LineCases() {
    // clang-format off
    return {
        {"CR ends a line", "one\rtwo\r", {"one", "two"}},
        {"LF after CR skipped", "one\r\ntwo\r\n", {"one", "two"}},
        {"only one LF goes with the CR", "a\r\n\nb\r\n", {"a", "\nb"}},
        {"lone LF is ordinary", "a\nb\r\nc", {"a\nb", "c"}},
        {"LF-only file is one line", "one\ntwo\nthree\n", {"one\ntwo\nthree\n"}},
        {"empty lines", "\r\n\r\nx\r\n\r", {"", "", "x", ""}},
        {"CR CR", "a\r\rb", {"a", "", "b"}},
        {"last line without CR", "a\r\nlast", {"a", "last"}},
        {"single line without CR", "z", {"z"}},
        {"empty file", "", {}},
        {"line of 255 kept whole", X255 + "\r\nnext\r\n", {X255, "next"}},
        {"line over 255 cut, rest through CR LF skipped",
         X255 + std::string(45, 'y') + "\r\nnext\r\n", {X255, "next"}},
        {"over-long line: one LF skipped, a second is text",
         X255 + "yyy\r\n\nnext", {X255, "\nnext"}},
        {"over-long last line without CR", X255 + "yyyy", {X255}},
        {"Ctrl-Z at the end", "a\r\nb\r\n\x1A", {"a", "b"}},
        {"Ctrl-Z in the middle of a line", "a\r\nb\x1A" "c\r\nd\r\n", {"a", "b"}},
        {"Ctrl-Z at the start of a line", "a\r\n\x1A" "b\r\n", {"a"}},
        {"Ctrl-Z first", "\x1A" "abc\r\n", {}},
        {"Ctrl-Z right after a CR", "a\r\x1A\nb", {"a"}},
        {"Ctrl-Z inside an over-long line", X255 + "yy\x1A" "zz\r\nw", {X255}},
        {"CR as last byte of a buffer, LF first of the next",
         std::string(127, 'a') + "\r\nb\r\n", {std::string(127, 'a'), "b"}},
        {"CR as last byte of a buffer, text next",
         std::string(127, 'a') + "\rb\r\n", {std::string(127, 'a'), "b"}},
        {"CR as last byte of the file", std::string(127, 'a') + "\r", {std::string(127, 'a')}},
        {"Ctrl-Z first byte of the second buffer", std::string(126, 'a') + "\r\n\x1A" "b\r\n",
         {std::string(126, 'a')}},
        {"line spanning three buffers", std::string(200, 'q') + "\r\n" + std::string(130, 'r'),
         {std::string(200, 'q'), std::string(130, 'r')}},
    };
    // clang-format on
}

// Every case is read with full 128-byte reads and with short reads, so that
// each line end also falls on a boundary between two reads.
TEST_F(TextFileTest, LineRules) {
    for (const LineCase& c : LineCases()) {
        // With reads of 1 byte a CR and its LF come from separate reads, so the LF has to be
        // skipped across a refill; reads of 7 shift the boundaries through the text.
        for (size_t chunk : {size_t{128}, size_t{7}, size_t{1}}) {
            SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(chunk));
            // Clears what a failed case may have left pending, which would otherwise make the
            // cases after it fail as well.
            DiscardIoResult();
            OpenInput(c.bytes, chunk);
            EXPECT_EQ(ReadAllLines(), c.lines);
            EXPECT_EQ(IoResult(), 0);
            CloseText(file);
        }
    }
}

// 100 characters, CR LF and 25 more make 127 bytes, so the Ctrl-Z is byte 128 and the first buffer
// is used up exactly when it is found. A reader that treated the used-up buffer as a reason to
// refill would go on into the text behind it.
TEST_F(TextFileTest, NothingAfterCtrlZIsRead) {
    // Ctrl-Z at the end of the first buffer, more text behind it.
    OpenInput(std::string(100, 'a') + "\r\n" + std::string(25, 'b') + "\x1A" + std::string(300, 'c') + "\r\n");
    core::Text line;
    ReadLine(file, line);
    ReadLine(file, line);
    EXPECT_EQ(line.View(), std::string(25, 'b'));
    // Counted after both lines are read, so the comparison below covers just the end tests and
    // reads made at the end of the text.
    const size_t reads = CountOf("read");
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(EndOfText(file));
        // Reading at the end is no error: it gives an empty line and leaves the result at 0,
        // however often it is repeated.
        ReadLine(file, line);
        EXPECT_TRUE(line.Empty());
    }
    EXPECT_EQ(CountOf("read"), reads) << "no read after the Ctrl-Z";
    EXPECT_EQ(IoResult(), 0);
}

// ---- End of text -------------------------------------------------------

TEST_F(TextFileTest, EndOfTextLooksWithoutTaking) {
    OpenInput("ab\r\n");
    EXPECT_FALSE(EndOfText(file));
    // Asked twice on purpose: the test may fill the buffer but must not move past a character, or
    // the line below would lack its "a".
    EXPECT_FALSE(EndOfText(file));
    core::Text line;
    ReadLine(file, line);
    EXPECT_EQ(line.View(), "ab");
    // True only if the LF went with the CR during the line read; an LF left in the buffer would
    // count as text.
    EXPECT_TRUE(EndOfText(file));
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(TextFileTest, EndOfTextAtOnceOnEmptyOrCtrlZFile) {
    // The third text has a line behind its Ctrl-Z, which must stay hidden although it is already
    // in the buffer.
    for (const std::string& bytes : {""s, "\x1A"s, "\x1A\r\nmore\r\n"s}) {
        OpenInput(bytes);
        EXPECT_TRUE(EndOfText(file)) << "bytes: " << bytes.size();
        EXPECT_EQ(IoResult(), 0);
        CloseText(file);
    }
}

TEST_F(TextFileTest, EndOfTextIsTrueWhileAResultIsPending) {
    OpenInput("text\r\n");
    // The end test must answer true without asking the device and must leave the 7 in place, so a
    // reading loop stops and its caller still finds the first error.
    SetIoResult(7);
    EXPECT_TRUE(EndOfText(file));
    EXPECT_TRUE(Device.log.empty());
    EXPECT_EQ(IoResult(), 7);
}

// ---- Opening -----------------------------------------------------------

TEST_F(TextFileTest, OpenSetsModeAndEmptiesBufferBeforeTheHook) {
    // Keeps apart the mode the record has while the open hook runs and the mode after the open.
    // They differ for append alone: the hook sees StreamInOut, by which a driver can tell it from
    // a rewrite, and the record ends up as plain output.
    struct OpenCase {
        const char* what;
        void (*open)(TextFileRecord&);
        uint16_t modeAtHook;
        uint16_t modeAfter;
    };
    const OpenCase cases[] = {
        {"input", &ResetText, StreamInput, StreamInput},
        {"output", &RewriteText, StreamOutput, StreamOutput},
        {"append", &AppendText, StreamInOut, StreamOutput},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The mode is set by hand so that the next open does not close the record first.
        file.StreamMode = StreamClosed;
        // Leftover positions: a hook that found 5 and 9 here would take old bytes in the buffer
        // for text just read.
        file.BufferPos = 5;
        file.BufferEnd = 9;
        c.open(file);
        EXPECT_EQ(IoResult(), 0);
        EXPECT_EQ(Device.modeAtOpen, c.modeAtHook);
        EXPECT_EQ(Device.posAtOpen, 0);
        EXPECT_EQ(Device.endAtOpen, 0);
        EXPECT_EQ(file.StreamMode, c.modeAfter);
    }
}

TEST_F(TextFileTest, FailedOpenLeavesTheRecordClosedWithTheHooksCode) {
    // Goes through the three ways of opening without repairing the record in between; a record
    // left in an opening mode by one failure would make the next open behave differently.
    for (void (*open)(TextFileRecord&) : {&ResetText, &RewriteText, &AppendText}) {
        Device.openResult = 5;
        open(file);
        EXPECT_EQ(IoResult(), 5);
        EXPECT_EQ(file.StreamMode, StreamClosed);
    }
}

TEST_F(TextFileTest, OpeningARecordInAnUnknownStateGives102WithoutHook) {
    // A mode that is none of the known states marks a record that was not bound, and its hook
    // pointer must not be called.
    file.StreamMode = 0;
    ResetText(file);
    EXPECT_EQ(IoResult(), IoFileNotAssigned);
    // StreamInOut belongs to an append open in progress, so a record found resting in it is
    // refused like an unbound one.
    file.StreamMode = StreamInOut;
    RewriteText(file);
    EXPECT_EQ(IoResult(), IoFileNotAssigned);
    EXPECT_TRUE(Device.log.empty());

    TextFileRecord unbound;  // closed, but no driver behind it
    AppendText(unbound);
    EXPECT_EQ(IoResult(), IoFileNotAssigned);
    EXPECT_EQ(unbound.StreamMode, StreamClosed);
}

TEST_F(TextFileTest, ReopeningClosesFirst) {
    OpenInput("abc\r\n");
    ResetText(file);
    // An input record has nothing to write out, so closing it is a bare close before the new open.
    EXPECT_EQ(Device.log, (std::vector<std::string>{"close", "open"}));
    EXPECT_EQ(file.StreamMode, StreamInput);

    OpenOutput();
    WriteString(file, "kept");
    Device.log.clear();
    ResetText(file);
    // The 4 characters of "kept" were still in the buffer, so the reopening has to write them
    // before the close, or they would be lost when the buffer is emptied for input.
    EXPECT_EQ(Device.log, (std::vector<std::string>{"write", "close", "open"}));
    EXPECT_EQ(Device.written, "kept");
    EXPECT_EQ(file.StreamMode, StreamInput);
    EXPECT_EQ(IoResult(), 0);
}

// ---- Closing -----------------------------------------------------------

TEST_F(TextFileTest, ClosingANotOpenRecordGives103WithoutHook) {
    CloseText(file);
    EXPECT_EQ(IoResult(), IoFileNotOpen);
    OpenInput("x");
    CloseText(file);
    EXPECT_EQ(IoResult(), 0);
    CloseText(file);
    EXPECT_EQ(IoResult(), IoFileNotOpen);
    // Three closes were asked for, but just the one on the open record reaches the device; the two
    // refused ones leave no trace in the log.
    EXPECT_EQ(Device.log, (std::vector<std::string>{"close"}));
}

TEST_F(TextFileTest, CloseWithAPendingResultStillCloses) {
    OpenOutput();
    WriteString(file, "abc");
    // Other operations do nothing while a result is pending. Closing is the exception, since a
    // skipped close would leave the device open.
    SetIoResult(7);
    CloseText(file);
    EXPECT_EQ(file.StreamMode, StreamClosed);
    EXPECT_EQ(CountOf("close"), 1u);
    EXPECT_EQ(IoResult(), 7) << "the earlier result stays";

    OpenInput("abc\r\n");
    SetIoResult(9);
    CloseText(file);
    EXPECT_EQ(file.StreamMode, StreamClosed);
    EXPECT_EQ(Device.log, (std::vector<std::string>{"close"}));
    EXPECT_EQ(IoResult(), 9);
}

TEST_F(TextFileTest, FailedFinalWriteIsPendingAndTheRecordStillCloses) {
    OpenOutput();
    WriteString(file, "abc");
    Device.log.clear();
    // Set after the text: three characters stay in the buffer, so the failing write is the one
    // made by the close.
    Device.writeResult = 160;
    CloseText(file);
    EXPECT_EQ(IoResult(), 160);
    // The close hook still runs after the failed write, and its own success must not wipe out the
    // 160.
    EXPECT_EQ(Device.log, (std::vector<std::string>{"write", "close"}));
    EXPECT_EQ(file.StreamMode, StreamClosed);
}

// ---- Writing -----------------------------------------------------------

TEST_F(TextFileTest, TextReachesTheDeviceWhenTheBufferFillsAndAtClose) {
    OpenOutput();
    WriteString(file, "abc");
    WriteLineEnd(file);
    // "abc" and CR LF are 5 characters, well below 128, so nothing has gone to the device yet.
    EXPECT_TRUE(Device.writeCounts.empty());
    WriteString(file, std::string(200, 'z'));
    // The buffer holds 5 characters, so 123 of the 200 fill it and cause one write of 128. The
    // remaining 77 wait for the close.
    EXPECT_EQ(Device.writeCounts, (std::vector<uint16_t>{128}));
    CloseText(file);
    EXPECT_EQ(Device.writeCounts, (std::vector<uint16_t>{128, 77}));
    EXPECT_EQ(Device.written, "abc\r\n" + std::string(200, 'z'));
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(TextFileTest, WriteFailureStopsTheRestOfTheText) {
    OpenOutput();
    Device.writeResult = 101;
    WriteString(file, std::string(400, 'z'));
    // 400 characters would need three full buffers; the first write fails and the rest of the text
    // is dropped without another attempt.
    EXPECT_EQ(Device.writeCounts, (std::vector<uint16_t>{128}));
    EXPECT_EQ(CountOf("flush"), 0u);
    WriteString(file, "more");
    WriteLineEnd(file);
    EXPECT_EQ(Device.writeCounts.size(), 1u) << "nothing written while 101 is pending";
    EXPECT_EQ(IoResult(), 101);
}

// ---- Wrong mode, pending result ---------------------------------------

TEST_F(TextFileTest, WrongModeGives104Or105WithoutHook) {
    // When open is false the record stays closed and output has no effect.
    struct ModeCase {
        const char* what;
        bool output;  // open for output first, else leave closed / open input
        bool open;
        // The lambdas capture nothing, which lets them convert to this plain function pointer.
        // Those for the end test also check that a refused test answers true.
        void (*operation)(TextFileRecord&);
        uint16_t code;
        // clang-format off
    };
    const ModeCase cases[] = {
        {"read a line from output", true, true, [](TextFileRecord& f) { core::Text l; ReadLine(f, l); }, IoNotOpenForInput},
        {"read a line from closed", false, false, [](TextFileRecord& f) { core::Text l; ReadLine(f, l); }, IoNotOpenForInput},
        {"end test on output", true, true, [](TextFileRecord& f) { EXPECT_TRUE(EndOfText(f)); }, IoNotOpenForInput},
        {"end test on closed", false, false, [](TextFileRecord& f) { EXPECT_TRUE(EndOfText(f)); }, IoNotOpenForInput},
        {"write to input", false, true, [](TextFileRecord& f) { WriteString(f, "x"); }, IoNotOpenForOutput},
        {"line end to input", false, true, [](TextFileRecord& f) { WriteLineEnd(f); }, IoNotOpenForOutput},
        {"write to closed", false, false, [](TextFileRecord& f) { WriteString(f, "x"); }, IoNotOpenForOutput},
    };
    // clang-format on
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the previous case's opening without a close, so the cases do not depend on their
        // order.
        file.StreamMode = StreamClosed;
        if (c.open && c.output) OpenOutput();
        if (c.open && !c.output) OpenInput("abc\r\n");
        Device.log.clear();
        c.operation(file);
        EXPECT_EQ(IoResult(), c.code);
        EXPECT_TRUE(Device.log.empty());
    }
}

TEST_F(TextFileTest, ReadingAndWritingDoNothingWhileAResultIsPending) {
    OpenInput("abc\r\n");
    SetIoResult(42);
    core::Text line;
    // Old contents make the difference visible: a refused read has to empty the line, or a caller
    // would take the previous line for a new one.
    line.Assign("old");
    ReadLine(file, line);
    EXPECT_TRUE(line.Empty());
    EXPECT_TRUE(Device.log.empty());
    EXPECT_EQ(IoResult(), 42);

    OpenOutput();
    SetIoResult(42);
    // 300 characters are more than two buffers, so text that was let through would show as writes
    // in the log at once, not just at the close.
    WriteString(file, std::string(300, 'z'));
    WriteLineEnd(file);
    EXPECT_TRUE(Device.log.empty());
    EXPECT_EQ(IoResult(), 42);
    CloseText(file);
    EXPECT_EQ(Device.written, "");
}

// ---- Reading failures ----------------------------------------------------

TEST_F(TextFileTest, ReadFailureIsPendingAndEndsTheText) {
    OpenInput("abc\r\n");
    // Set after the open, so that the failure falls on the first read that a line asks for.
    Device.readResult = 161;
    core::Text line;
    ReadLine(file, line);
    EXPECT_TRUE(line.Empty());
    EXPECT_EQ(CountOf("flush"), 0u);
    EXPECT_EQ(IoResult(), 161);
    // IoResult took the first 161 away, so the end test tries to read again, fails again and makes
    // 161 pending once more. It answers true to stop a reading loop.
    EXPECT_TRUE(EndOfText(file));
    EXPECT_EQ(IoResult(), 161);
}

// ---- The flush hook --------------------------------------------------------

TEST_F(TextFileTest, FlushHookRunsAfterEachStatement) {
    OpenOutput();
    WriteString(file, "a");
    EXPECT_EQ(Device.log, (std::vector<std::string>{"flush"}));
    WriteLineEnd(file);
    WriteString(file, std::string(130, 'b'));  // one statement, one buffer write
    // The buffer held "a" and CR LF, 3 characters; 130 more make 133, so one write of 128 happens
    // inside the statement and 5 stay behind. The flush hook runs once per statement, after its
    // writes.
    EXPECT_EQ(Device.log, (std::vector<std::string>{"flush", "flush", "write", "flush"}));
    CloseText(file);

    OpenInput("one\r\ntwo\r\n");
    core::Text line;
    ReadLine(file, line);
    ReadLine(file, line);
    EXPECT_EQ(CountOf("flush"), 2u);
    EXPECT_EQ(IoResult(), 0);
}

TEST_F(TextFileTest, FlushHookResultBecomesPending) {
    OpenOutput();
    Device.flushResult = 9;
    WriteString(file, "a");
    EXPECT_EQ(IoResult(), 9);
}

TEST_F(TextFileTest, NoFlushWhileAResultIsPendingAndNoneInstalledIsFine) {
    OpenOutput();
    Device.writeResult = 101;
    // Exactly 128 characters show that a buffer is written as soon as it is full, not when the
    // next character arrives.
    WriteString(file, std::string(128, 'z'));  // the buffer write fails
    EXPECT_EQ(CountOf("flush"), 0u);
    // Taking the result also clears it; without this call the write of "after" below would be
    // skipped.
    EXPECT_EQ(IoResult(), 101);

    Device.writeResult = 0;
    // The hook is optional, so it has to be tested for null before the call.
    file.FlushHook = nullptr;
    WriteString(file, "after");
    EXPECT_EQ(IoResult(), 0);
    CloseText(file);
    EXPECT_EQ(Device.written, std::string(128, 'z') + "after");
}

// ---- Reading every line ------------------------------------------------

std::vector<std::string> TakenLines;
// ReadLines takes a plain function, which has no place for state, so the lines gather in
// TakenLines. The view is copied into a string because the reader may reuse the characters behind
// it.
void TakeLine(std::string_view line) { TakenLines.emplace_back(line); }

// What a reading of every line did: the lines handed on, the hooks called,
// how it ended, and where the record stands afterwards.
struct LinesOutcome {
    std::vector<std::string> lines;
    std::vector<std::string> log;
    LineStep end = LineStep::TextEnded;
    uint16_t result = 0;
    uint16_t bufferPos = 0;
    uint16_t bufferEnd = 0;
    // Compares every field, so a field added later becomes part of the comparison by itself. Equal
    // lines are not enough: the order of hook calls and the buffer position must match too.
    bool operator==(const LinesOutcome&) const = default;
};

// A text of lines of every length up to 300 with CR LF, CR, LF and no line
// end, LFs inside lines, now and then a Ctrl-Z: line ends fall everywhere in
// and around the buffers, and lines run across two or three of them.
std::string RandomText(std::mt19937& random) {
    std::string text;
    const size_t lines = random() % 12;
    for (size_t n = 0; n < lines; ++n) {
        // One line in four may run to 299 characters, past the 255 that a line keeps; the others
        // stay below 130, close to one buffer.
        const size_t length = random() % 4 == 0 ? random() % 300 : random() % 130;
        for (size_t i = 0; i < length; ++i) text += random() % 40 == 0 ? '\n' : static_cast<char>('a' + i % 26);
        const unsigned end = random() % 10;
        // Of ten draws, 0 to 5 give CR LF, 6 and 7 a lone CR, 8 a CR LF with an extra LF that
        // starts the next line, and 9 nothing, so that two lines run together.
        text += end < 6 ? "\r\n" : end < 8 ? "\r" : end < 9 ? "\r\n\n" : "";
        if (random() % 30 == 0) text += EndOfTextMark;
    }
    return text;
}

class ReadLinesTest : public TextFileTest {
protected:
    // Opens on the bytes and reads every line, with ReadLines or with the
    // loop of EndOfText and ReadLine that it stands for.
    LinesOutcome ReadAll(const std::string& bytes, size_t chunk, size_t failingRead, size_t failingFlush, bool byLoop) {
        DiscardIoResult();
        Device = MemoryDevice{};
        OpenInput(bytes, chunk);
        // Set after the open. The number says which read or flush fails, counted from 1; with 0
        // none does.
        Device.failingRead = failingRead;
        Device.failingFlush = failingFlush;
        LinesOutcome outcome;
        TakenLines.clear();
        // Both ways fill TakenLines through TakeLine, so the outcomes are gathered alike.
        outcome.end = byLoop ? ReadByLoop() : ReadLines(file, &TakeLine);
        outcome.lines = TakenLines;
        outcome.log = Device.log;
        // Log, result and positions are taken before the close below, which adds to the log and
        // could change the rest.
        outcome.result = IoResult();
        outcome.bufferPos = file.BufferPos;
        outcome.bufferEnd = file.BufferEnd;
        DiscardIoResult();
        CloseText(file);
        return outcome;
    }

    LineStep ReadByLoop() {
        core::Text line;
        while (true) {
            // EndOfText is true both at the end and after a failure; the pending result tells the
            // two apart.
            if (EndOfText(file)) return IoPending() ? LineStep::EndTestFailed : LineStep::TextEnded;
            ReadLine(file, line);
            // Checked before the line is handed on: a line whose read or flush failed is not
            // delivered, even if it already holds characters.
            if (IoPending()) return LineStep::LineReadFailed;
            TakeLine(line.View());
        }
    }

    // Tries 4 read sizes, 5 failing reads and 4 failing flushes, 80 combinations for a text, each
    // run both ways.
    void ExpectSameAsTheLoop(const std::string& bytes, const std::string& what) {
        for (const size_t chunk : {size_t{128}, size_t{127}, size_t{7}, size_t{1}}) {
            for (const size_t failingRead : {0, 1, 2, 3, 5}) {
                for (const size_t failingFlush : {0, 1, 2, 4}) {
                    const LinesOutcome expected = ReadAll(bytes, chunk, failingRead, failingFlush, true);
                    const LinesOutcome found = ReadAll(bytes, chunk, failingRead, failingFlush, false);
                    if (!(found == expected)) {
                        ADD_FAILURE() << what << ": reads of " << chunk << ", read " << failingRead << " and flush "
                                      << failingFlush << " failing: " << found.lines.size() << " lines, "
                                      << found.log.size() << " hook calls, end " << static_cast<int>(found.end)
                                      << ", result " << found.result << ", at " << found.bufferPos << "/"
                                      << found.bufferEnd << "; the loop: " << expected.lines.size() << ", "
                                      << expected.log.size() << ", " << static_cast<int>(expected.end) << ", "
                                      << expected.result << ", " << expected.bufferPos << "/" << expected.bufferEnd;
                        // One report per text is enough; the other combinations would mostly
                        // repeat it.
                        return;
                    }
                }
            }
        }
    }
};

TEST_F(ReadLinesTest, ReadsAsTheLoopOfEndOfTextAndReadLine) {
    for (const LineCase& c : LineCases()) ExpectSameAsTheLoop(c.bytes, c.what);
    // A fixed seed gives the same 300 texts on each run, so the number in a failure message
    // identifies the text.
    std::mt19937 random(11);
    for (int n = 0; n < 300; ++n) ExpectSameAsTheLoop(RandomText(random), "random text " + std::to_string(n));
}

TEST_F(ReadLinesTest, ReportsWhichStatementFailed) {
    // A text of whole buffers: the second read comes at a line's start (the
    // end test), the first line's end needs the third.
    const std::string bytes = std::string(127, 'a') + "\r" + std::string(200, 'b') + "\r\n";
    // 127 characters and the CR fill the first buffer, so looking for an LF after the CR needs
    // read 2. That happens inside the line read, which is the statement reported.
    EXPECT_EQ(ReadAll(bytes, 128, 2, 0, false).end, LineStep::LineReadFailed);
    // Here 126 characters and CR LF fill the buffer and the line is complete; the end test is the
    // first to need read 2.
    EXPECT_EQ(ReadAll(std::string(126, 'a') + "\r\n" + "b\r\n", 128, 2, 0, false).end, LineStep::EndTestFailed);
    // The flush follows the line read, so its failure counts as that of the line read.
    EXPECT_EQ(ReadAll(std::string(126, 'a') + "\r\n" + "b\r\n", 128, 0, 1, false).end, LineStep::LineReadFailed);
    const LinesOutcome whole = ReadAll(bytes, 128, 0, 0, false);
    EXPECT_EQ(whole.end, LineStep::TextEnded);
    EXPECT_EQ(whole.lines, (std::vector<std::string>{std::string(127, 'a'), std::string(200, 'b')}));
}

TEST_F(ReadLinesTest, ANotOpenRecordFailsTheEndTest) {
    // Has an open hook but was not opened; the end test comes first in the reading and is
    // therefore the statement that fails.
    TextFileRecord closed;
    closed.OpenHook = &MemoryOpen;
    EXPECT_EQ(ReadLines(closed, &TakeLine), LineStep::EndTestFailed);
    EXPECT_EQ(IoResult(), IoNotOpenForInput);
}

}  // namespace
}  // namespace runtime
