// ReadLines with a sieve, held to the plain reference: the lines it hands on
// are the reference's lines but those the sieve drops that lie whole in one
// fill, ended by a CR with the byte after it in that fill too.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "runtime/io_result.h"
#include "runtime/line_reader.h"
#include "support/memory_device.h"
#include "support/reference_lines.h"

namespace runtime {
namespace {

using reference::ExpectedLine;
using reference::ExpectedText;
using reference::LineByte;
using reference::ReferenceLines;

constexpr std::string_view Key = "0704";
constexpr size_t KeyAt = 1;
const LineSieve Sieve{KeyAt, Key};

std::vector<std::string> Handed;
void Hand(std::string_view line) { Handed.emplace_back(line); }

// Lines that start with a type letter and a key: today's, one that differs
// from it in one column (by a digit or any other byte), or cut short; the
// rest of the line short or now and then long, of any bytes but CR and
// Ctrl-Z. They end in CR LF, CR, CR LF LF, a bare LF (no end) or nothing,
// and a Ctrl-Z may come anywhere; now and then a line is empty.
std::string RandomKeyedText(std::mt19937& random) {
    std::string text;
    const size_t lines = random() % 300;
    for (size_t n = 0; n < lines; ++n) {
        if (random() % 12 == 0) {
            text += random() % 2 == 0 ? "\r\n" : "\r";  // an empty line, whose CR may start a word of marks
            continue;
        }
        std::string line(1, static_cast<char>('A' + random() % 26));
        std::string key(Key);
        const unsigned kind = random() % 10;
        if (kind < 5) {
            const size_t column = random() % Key.size();
            const char other = random() % 2 == 0 ? static_cast<char>('0' + random() % 10) : LineByte(random);
            key[column] = other == Key[column] ? 'x' : other;
        } else if (kind == 5) {
            key.resize(random() % Key.size());
        }
        line += key;
        const unsigned size = random() % 20;
        const size_t rest = size < 16 ? random() % 60 : size < 19 ? 100 + random() % 300 : random() % 3000;
        for (size_t i = 0; i < rest; ++i) line += LineByte(random);
        if (random() % 80 == 0) line.insert(random() % (line.size() + 1), 1, EndOfTextMark);
        const unsigned end = random() % 10;
        line += end < 5 ? "\r\n" : end < 7 ? "\r" : end < 8 ? "\r\n\n" : end < 9 ? "\n" : "";
        text += line;
    }
    return text;
}

// Where each fill ends when reads of these sizes, in turn, hand on `size`
// bytes: at most a buffer each unless they are views.
std::vector<size_t> FillEnds(size_t size, const std::vector<size_t>& chunks, bool views) {
    std::vector<size_t> ends;
    for (size_t at = 0, read = 0; at < size; ++read) {
        at += std::min({chunks[read % chunks.size()], views ? size_t{UINT16_MAX} : TextBufferSize, size - at});
        ends.push_back(at);
    }
    return ends;
}

// The reference's lines but those the sieve passes over.
std::vector<std::string> SievedLines(const ExpectedText& expected, const std::vector<size_t>& fillEnds,
                                     size_t& passedOver) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (const ExpectedLine& line : expected.lines) {
        const size_t fillEnd = *std::upper_bound(fillEnds.begin(), fillEnds.end(), start);
        const bool dropped = line.facts.endsWithCr && start + line.facts.length + 1 < fillEnd &&
                             line.facts.length >= KeyAt + Key.size() && line.kept.substr(KeyAt, Key.size()) != Key;
        if (dropped) {
            ++passedOver;
        } else {
            lines.push_back(line.kept);
        }
        start += line.facts.BytesTaken();
    }
    return lines;
}

class LineSieveTest : public ::testing::Test {
protected:
    void SetUp() override { DiscardIoResult(); }
    void TearDown() override { DiscardIoResult(); }

    void Open(const std::string& bytes, const std::vector<size_t>& chunks, bool views, bool flushHook) {
        DiscardIoResult();
        ResetOnMemoryDevice(file, bytes, chunks, views);
        ASSERT_EQ(IoResult(), 0);
        if (!flushHook) file.FlushHook = nullptr;
        Handed.clear();
    }

    size_t Taken() const { return Device.readPos - (file.BufferEnd - file.BufferPos); }

    TextFileRecord file;
};

TEST_F(LineSieveTest, HandsOnTheReferencesLinesButThoseItPassesOver) {
    std::mt19937 random(30);
    size_t passedOver = 0;
    for (int round = 0; round < 150; ++round) {
        const std::string bytes = round % 5 == 4 ? reference::RandomText(random) : RandomKeyedText(random);
        const ExpectedText expected = ReferenceLines(bytes);
        std::vector<size_t> mixed(37);
        for (size_t& size : mixed) size = 1 + random() % TextBufferSize;
        std::vector<size_t> runs(11);
        for (size_t& size : runs) size = 1 + random() % 5000;
        const std::vector<std::pair<std::vector<size_t>, bool>> schedules = {{{TextBufferSize}, false},
                                                                             {{TextBufferSize - 1}, false},
                                                                             {{1}, false},
                                                                             {mixed, false},
                                                                             {{65408}, true},
                                                                             {runs, true}};
        for (const auto& [chunks, views] : schedules) {
            SCOPED_TRACE("text " + std::to_string(round) + ", reads of " + std::to_string(chunks[0]) +
                         (chunks.size() > 1 ? " and others" : "") + (views ? " as views" : ""));
            Open(bytes, chunks, views, false);
            ASSERT_EQ(ReadLines(file, &Hand), LineStep::TextEnded);
            const size_t plainReads = Device.reads;
            CloseText(file);

            Open(bytes, chunks, views, false);
            ASSERT_EQ(ReadLines(file, &Hand, Sieve), LineStep::TextEnded);
            ASSERT_EQ(Handed, SievedLines(expected, FillEnds(bytes.size(), chunks, views), passedOver));
            ASSERT_EQ(Taken(), expected.textEnd);
            ASSERT_EQ(Device.reads, plainReads) << "the same reads as without the sieve";
            CloseText(file);
        }
    }
    EXPECT_GT(passedOver, 10000u) << "most lines that are not today's are passed over";
}

// A record with a flush hook has every line handed on, a flush after each;
// an empty key passes over none; a failing read stops the sieved reading
// with its code, after lines that the whole reading hands on first.
TEST_F(LineSieveTest, PassesOverNothingWithAFlushHookOrNoKeyAndStopsAtAFailure) {
    std::mt19937 random(31);
    for (int round = 0; round < 40; ++round) {
        const std::string bytes = RandomKeyedText(random);
        const ExpectedText expected = ReferenceLines(bytes);
        std::vector<std::string> all;
        for (const ExpectedLine& line : expected.lines) all.push_back(line.kept);

        Open(bytes, {65408}, true, true);
        ASSERT_EQ(ReadLines(file, &Hand, Sieve), LineStep::TextEnded);
        EXPECT_EQ(Handed, all);
        EXPECT_EQ(Device.flushes, all.size());
        CloseText(file);

        Open(bytes, {65408}, true, false);
        ASSERT_EQ(ReadLines(file, &Hand, LineSieve{KeyAt, {}}), LineStep::TextEnded);
        EXPECT_EQ(Handed, all);
        CloseText(file);

        const std::vector<size_t> chunks = {1 + random() % 700};
        size_t passedOver = 0;
        const std::vector<std::string> sieved = SievedLines(expected, FillEnds(bytes.size(), chunks, true), passedOver);
        for (const size_t failing : {1, 2, 5}) {
            Open(bytes, chunks, true, false);
            Device.failingRead = failing;
            const LineStep end = ReadLines(file, &Hand, Sieve);
            ASSERT_LE(Handed.size(), sieved.size());
            EXPECT_TRUE(std::equal(Handed.begin(), Handed.end(), sieved.begin())) << round;
            if (end == LineStep::TextEnded) {
                EXPECT_EQ(Handed, sieved);
                EXPECT_LT(Device.reads, failing);
            } else {
                EXPECT_EQ(IoResult(), FaultCode);
            }
            DiscardIoResult();
            CloseText(file);
        }
    }
}

}  // namespace
}  // namespace runtime
