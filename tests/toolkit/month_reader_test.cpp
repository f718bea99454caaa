#include "toolkit/month_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/io_result.h"
#include "sharedfile/shared_driver.h"
#include "support/fake_dos.h"
#include "support/reference_lines.h"
#include "support/run_state.h"

namespace toolkit {
namespace {

struct SeenLine {
    size_t textLength;  // as the line reader gave it
    size_t rawLength;
    size_t bareLineFeeds;
    bool endsWithCr;
    bool operator==(const SeenLine&) const = default;
};

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<SeenLine> lines;
    bool ctrlZ;
    size_t linesAfter;
    uint64_t textEnd;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class MonthReaderTest : public ::testing::TestWithParam<ReadCase> {
protected:
    void SetUp() override { runstate::ResetRunState(); }
};

// The lines TQTODAY's line reader gives for the file.
std::vector<std::string> LinesOfTheLineReader(std::string_view dosName) {
    runtime::TextFileRecord file;
    sharedfile::AssignShared(file, dosName);
    runtime::ResetText(file);
    std::vector<std::string> lines;
    core::Text line;
    while (!reference::EndOfText(file) && !runtime::IoPending()) {
        reference::ReadLine(file, line);
        lines.emplace_back(line.View());
    }
    runtime::CloseText(file);
    EXPECT_EQ(runtime::IoResult(), 0);
    return lines;
}

// The reader must meet the same lines as the line reader, also where a CR,
// its LF or a Ctrl-Z falls on the edge of a 128-byte read, and read the file
// once, through one handle.
TEST_P(MonthReaderTest, LinesAreTheLineReadersAndTheirRawBytes) {
    const ReadCase& c = GetParam();
    fakedos::PutFile("TODAY.JUL", c.bytes);
    MonthFileReader reader;
    ASSERT_EQ(OpenMonthFile(reader, "TODAY.JUL"), 0);
    std::vector<SeenLine> seen;
    std::vector<std::string> texts;
    while (NextMonthLine(reader)) {
        seen.push_back({reader.line.size(), reader.facts.length, reader.facts.bareLineFeeds, reader.facts.endsWithCr});
        texts.emplace_back(reader.line);
    }
    const MonthTail tail = FinishMonthFile(reader);
    EXPECT_EQ(reader.error, 0);
    EXPECT_EQ(seen, c.lines);
    EXPECT_EQ(tail.ctrlZ, c.ctrlZ);
    EXPECT_EQ(tail.linesAfter, c.linesAfter);
    EXPECT_EQ(reader.offset, c.textEnd);
    EXPECT_EQ(fakedos::CallsOf(fakedos::CallKind::Open).size(), 1u);
    EXPECT_EQ(fakedos::CallsOf(fakedos::CallKind::Close).size(), 1u);
    // One read per buffer, and the reads of nothing that find the end.
    EXPECT_LE(fakedos::CallsOf(fakedos::CallKind::Read).size(), c.bytes.size() / runtime::TextBufferSize + 4);
    EXPECT_EQ(texts, LinesOfTheLineReader("TODAY.JUL"));
}

std::string Line(size_t length, std::string_view end) { return std::string(length, 'x') + std::string(end); }

INSTANTIATE_TEST_SUITE_P(
    Cases, MonthReaderTest,
    ::testing::Values(
        ReadCase{"Empty", "", {}, false, 0, 0},
        ReadCase{"LastLineWithoutCr", "ab\r\ncd", {{2, 2, 0, true}, {2, 2, 0, false}}, false, 0, 6},
        ReadCase{"CrAtTheEdgeLfBehindIt",
                 Line(127, "\r\n") + "y\r\n",
                 {{127, 127, 0, true}, {1, 1, 0, true}},
                 false,
                 0,
                 132},
        ReadCase{"CrLfAfterTheEdge", Line(128, "\r\n"), {{128, 128, 0, true}}, false, 0, 130},
        ReadCase{"LineEndsInTheNextRead",
                 Line(100, "\r\n") + Line(60, "\r\n") + Line(3, "\r\n"),
                 {{100, 100, 0, true}, {60, 60, 0, true}, {3, 3, 0, true}},
                 false,
                 0,
                 169},
        ReadCase{"LineFromAFullReadToTheNextsLastByte",
                 Line(100, "\r\n") + Line(153, "\r\n"),
                 {{100, 100, 0, true}, {153, 153, 0, true}},
                 false,
                 0,
                 257},
        ReadCase{"LoneCrAndCrCrLf",
                 "a\rb\r\r\nc",
                 {{1, 1, 0, true}, {1, 1, 0, true}, {0, 0, 0, true}, {1, 1, 0, false}},
                 false,
                 0,
                 7},
        ReadCase{
            "LongLineAcrossReads", Line(300, "\r\n") + "z", {{255, 300, 0, true}, {1, 1, 0, false}}, false, 0, 303},
        ReadCase{"LineFeedsInsideALine", "a\nb\nc\r\n", {{5, 5, 2, true}}, false, 0, 7},
        ReadCase{"LineFeedsAmongLongRuns",
                 Line(10, "\n") + Line(20, "\n\n") + Line(5, "\r\n"),
                 {{38, 38, 3, true}},
                 false,
                 0,
                 40},
        ReadCase{"CtrlZInsideALongLine", Line(20, "\x1a") + "tail", {{20, 20, 0, false}}, true, 1, 20},
        ReadCase{"CtrlZAtTheEdge", Line(126, "\r\n") + "\x1a" + "after\r\nmore", {{126, 126, 0, true}}, true, 2, 128},
        ReadCase{"CtrlZEndsALine", "ab\x1a\x1a\r\n\x1a", {{2, 2, 0, false}}, true, 0, 2},
        ReadCase{"OnlyACtrlZ", "\x1a", {}, true, 0, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A line notes a byte of 0x80 or above only when it stands among the line's
// own bytes: not in the line after its CR, also where it falls next to a line
// end, behind an LF or in the last bytes of a 128-byte read, and in a line
// that runs on from one read into the next, on either side of the edge.
TEST(MonthReader, HighBytesAreNotedOnTheirOwnLine) {
    const std::string high = "\xE9";
    struct HighCase {
        std::string bytes;
        std::vector<bool> noted;
    };
    const std::vector<HighCase> cases = {
        {"plain line\r\n" + high + "\r\nx" + high + "\r\n" + "a\n" + high + "\r\n" + Line(90, "\r\n") + Line(5, "") +
             high + "\r\n" + Line(40, "\r\n") + "no high byte",
         {false, true, true, true, false, true, false, false}},
        {Line(100, "\r\n") + Line(20, high) + Line(30, "\r\n") + Line(88, "\r\n") + Line(20, high + "\r\n") +
             Line(60, "\r\n"),
         {false, true, false, true, false}},
    };
    for (const HighCase& c : cases) {
        runstate::ResetRunState();
        fakedos::PutFile("TODAY.JUL", c.bytes);
        MonthFileReader reader;
        ASSERT_EQ(OpenMonthFile(reader, "TODAY.JUL"), 0);
        std::vector<bool> seen;
        while (NextMonthLine(reader)) seen.push_back(reader.facts.highBytes);
        FinishMonthFile(reader);
        EXPECT_EQ(reader.error, 0);
        EXPECT_EQ(seen, c.noted);
    }
}

// Lines behind a Ctrl-Z as an editor shows them, the plainest way: split at
// CR and at LF, counted when they hold anything but Ctrl-Z.
size_t LinesBehind(std::string_view bytes) {
    size_t lines = 0;
    bool content = false;
    for (const char c : bytes) {
        if (c == runtime::CarriageReturn || c == runtime::LineFeed) {
            lines += content ? 1 : 0;
            content = false;
        } else if (c != runtime::EndOfTextMark) {
            content = true;
        }
    }
    return lines + (content ? 1 : 0);
}

std::vector<std::string> TakenLines;
void TakeLine(std::string_view line) { TakenLines.emplace_back(line); }

// The DOS calls that read a file, as the fake DOS saw them.
std::vector<std::pair<uint16_t, uint16_t>> ReadsSeen() {
    std::vector<std::pair<uint16_t, uint16_t>> reads;
    for (const fakedos::DosCall& call : fakedos::CallsOf(fakedos::CallKind::Read))
        reads.emplace_back(call.count, call.done);
    return reads;
}

// On random month files the companion programs' reader meets the lines that
// TQTODAY's reading of its events file meets (ReadLines through the shared
// driver), with the same DOS reads, the facts of the plain reference, the
// end of the text where the reference puts it, and what stands behind it.
TEST(MonthReader, ReadsRandomMonthFilesAsTqtodayReadsThem) {
    std::mt19937 random(704);
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE("file " + std::to_string(round));
        runstate::ResetRunState();
        const std::string bytes = reference::RandomText(random);
        const reference::ExpectedText expected = reference::ReferenceLines(bytes);
        fakedos::PutFile("TODAY.JUL", bytes);

        runtime::TextFileRecord events;
        sharedfile::AssignShared(events, "TODAY.JUL");
        runtime::ResetText(events);
        TakenLines.clear();
        ASSERT_EQ(runtime::ReadLines(events, &TakeLine), runtime::LineStep::TextEnded);
        runtime::CloseText(events);
        ASSERT_EQ(runtime::IoResult(), 0);
        const auto tqtodayReads = ReadsSeen();
        fakedos::ClearCalls();

        MonthFileReader reader;
        ASSERT_EQ(OpenMonthFile(reader, "TODAY.JUL"), 0);
        std::vector<std::string> lines;
        std::vector<reference::ExpectedLine> seen;
        while (NextMonthLine(reader)) {
            lines.emplace_back(reader.line);
            seen.push_back({std::string(reader.line), reader.facts});
        }
        const auto readsBeforeTheTail = ReadsSeen();
        const MonthTail tail = FinishMonthFile(reader);
        ASSERT_EQ(reader.error, 0);
        EXPECT_EQ(lines, TakenLines);
        EXPECT_EQ(readsBeforeTheTail, tqtodayReads);
        EXPECT_EQ(seen, expected.lines);
        EXPECT_EQ(reader.lineNumber, expected.lines.size());
        EXPECT_EQ(reader.offset, expected.textEnd);
        EXPECT_EQ(tail.ctrlZ, expected.textEnd < bytes.size());
        EXPECT_EQ(tail.linesAfter, LinesBehind(std::string_view(bytes).substr(expected.textEnd)));
    }
}

TEST(MonthReader, OpenOfAMissingFileGives2AndLeavesNothingOpen) {
    fakedos::Reset();
    MonthFileReader reader;
    EXPECT_EQ(OpenMonthFile(reader, "TODAY.JUL"), 2);
    EXPECT_EQ(reader.file.StreamMode, runtime::StreamClosed);
    EXPECT_FALSE(runtime::IoPending());
}

}  // namespace
}  // namespace toolkit
