#include "runtime/line_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/io_result.h"
#include "support/memory_device.h"
#include "support/reference_lines.h"

namespace runtime {
namespace {

using reference::EndOfText;
using reference::ExpectedLine;
using reference::ExpectedText;
using reference::RandomText;
using reference::ReadLine;
using reference::ReferenceLines;

// How the device splits the text into reads: into the record's buffer whole,
// one byte short, one byte at a time and in sizes at random; and as views of
// runs of reads, large and of sizes at random.
struct ReadSchedule {
    std::vector<size_t> chunks;
    bool views = false;
};

std::vector<ReadSchedule> ReadSchedules(std::mt19937& random) {
    std::vector<size_t> mixed(37);
    for (size_t& size : mixed) size = 1 + random() % TextBufferSize;
    std::vector<size_t> runs(11);
    for (size_t& size : runs) size = 1 + random() % 5000;
    return {{{TextBufferSize}}, {{TextBufferSize - 1}}, {{1}}, {mixed}, {{65408}, true}, {runs, true}};
}

class LineReaderTest : public ::testing::Test {
protected:
    void SetUp() override { DiscardIoResult(); }
    void TearDown() override { DiscardIoResult(); }

    void Open(const std::string& bytes, const std::vector<size_t>& chunks, bool views = false) {
        DiscardIoResult();
        ResetOnMemoryDevice(file, bytes, chunks, views);
        ASSERT_EQ(IoResult(), 0);
    }

    // Every line by NextLine, and how the reading ended.
    LineStep ReadAll(std::vector<ExpectedLine>& lines) {
        LineReader reader;
        StartLineReader(reader, file, LineFactsWanted::All);
        std::string_view text;
        LineFacts facts;
        LineStep step;
        while ((step = NextLine(reader, text, facts)) == LineStep::Line) lines.push_back({std::string(text), facts});
        return step;
    }

    // Every line by TakeWholeLines, a few at a time, and by NextLine where
    // it takes none, and how the reading ended. The record's flush hook is
    // taken away after the first line: with it, none are taken at once.
    LineStep ReadAllWhole(std::vector<ExpectedLine>& lines, std::mt19937& random) {
        LineReader reader;
        StartLineReader(reader, file, LineFactsWanted::All);
        std::string_view text;
        LineFacts facts;
        WholeLine whole[5];
        if (const LineStep step = NextLine(reader, text, facts); step != LineStep::Line) return step;
        lines.push_back({std::string(text), facts});
        EXPECT_EQ(TakeWholeLines(reader, whole, 5), 0u) << "a record with a flush hook";
        file.FlushHook = nullptr;
        while (true) {
            const size_t taken = TakeWholeLines(reader, whole, 1 + random() % 5);
            for (size_t i = 0; i < taken; ++i) lines.push_back({std::string(whole[i].text), whole[i].facts});
            if (taken > 0) continue;
            const LineStep step = NextLine(reader, text, facts);
            if (step != LineStep::Line) return step;
            lines.push_back({std::string(text), facts});
        }
    }

    // Where the reading stands in the text.
    size_t Taken() const { return Device.readPos - (file.BufferEnd - file.BufferPos); }

    TextFileRecord file;
};

// The reader gives the reference's lines, kept characters and facts, and
// stops where it stops, however the reads split the text; so does it with
// the lines that lie whole in the fill taken at once, and so does the loop
// of EndOfText and ReadLine.
TEST_F(LineReaderTest, ReadsRandomTextsAsThePlainReference) {
    std::mt19937 random(2024);
    for (int round = 0; round < 160; ++round) {
        const std::string bytes = RandomText(random);
        const ExpectedText expected = ReferenceLines(bytes);
        for (const auto& [chunks, views] : ReadSchedules(random)) {
            SCOPED_TRACE("text " + std::to_string(round) + ", reads of " + std::to_string(chunks[0]) +
                         (chunks.size() > 1 ? " and others" : "") + (views ? " as views" : ""));
            Open(bytes, chunks, views);
            std::vector<ExpectedLine> lines;
            ASSERT_EQ(ReadAll(lines), LineStep::TextEnded);
            ASSERT_EQ(lines, expected.lines);
            ASSERT_EQ(Taken(), expected.textEnd);
            CloseText(file);

            Open(bytes, chunks, views);
            std::vector<ExpectedLine> wholeLines;
            ASSERT_EQ(ReadAllWhole(wholeLines, random), LineStep::TextEnded);
            ASSERT_EQ(wholeLines, expected.lines);
            ASSERT_EQ(Taken(), expected.textEnd);
            CloseText(file);

            Open(bytes, chunks, views);
            std::vector<std::string> loopLines;
            core::Text line;
            while (!EndOfText(file)) {
                ReadLine(file, line);
                loopLines.emplace_back(line.View());
            }
            ASSERT_EQ(IoResult(), 0);
            ASSERT_EQ(loopLines.size(), expected.lines.size());
            for (size_t i = 0; i < loopLines.size(); ++i) ASSERT_EQ(loopLines[i], expected.lines[i].kept) << i;
            CloseText(file);
        }
    }
}

// A read or flush that fails stops the reading with its code pending; the
// lines handed on before it are the reference's first lines.
TEST_F(LineReaderTest, AFailureStopsTheReadingAfterTheReferencesFirstLines) {
    std::mt19937 random(5);
    for (int round = 0; round < 60; ++round) {
        const std::string bytes = RandomText(random);
        const ExpectedText expected = ReferenceLines(bytes);
        for (const size_t failing : {1, 2, 3, 7}) {
            for (const bool flushFails : {false, true}) {
                const bool views = random() % 2 == 0;
                Open(bytes, {1 + random() % (views ? 3000 : TextBufferSize)}, views);
                (flushFails ? Device.failingFlush : Device.failingRead) = failing;
                std::vector<ExpectedLine> lines;
                const LineStep step = ReadAll(lines);
                ASSERT_LE(lines.size(), expected.lines.size());
                EXPECT_TRUE(std::equal(lines.begin(), lines.end(), expected.lines.begin())) << round;
                if (step == LineStep::TextEnded) {
                    // The text ended before the failing call came.
                    EXPECT_EQ(lines.size(), expected.lines.size());
                    EXPECT_LT(flushFails ? Device.flushes : Device.reads, failing);
                } else {
                    EXPECT_EQ(IoResult(), FaultCode) << round;
                    if (flushFails) {
                        EXPECT_EQ(lines.size(), failing - 1);
                    }
                }
                DiscardIoResult();
                CloseText(file);
            }
        }
    }
}

}  // namespace
}  // namespace runtime
