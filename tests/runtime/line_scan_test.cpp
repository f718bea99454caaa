#include "runtime/line_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/text_file.h"

namespace runtime {
namespace {

using MarkWay = BufferMarks (*)(const char*, size_t);

// Every form of the scan that this build has, the one the build chose
// among them.
std::vector<std::pair<const char*, MarkWay>> ScanForms() {
    std::vector<std::pair<const char*, MarkWay>> forms = {{"chosen", MarkBuffer}};
#if defined(TQ_MARK_BUFFER_SSE2)
    forms.emplace_back("SSE2", MarkBufferSse2);
#endif
    return forms;
}

// A byte as the line reader meets them: the bytes it looks for, NUL, the
// edges of the high bytes, text, and now and then any value at all.
char RandomByte(std::mt19937& random) {
    static constexpr std::array<char, 8> Telling = {CarriageReturn, LineFeed, EndOfTextMark, '\0',
                                                    '\x7F',         '\x80',   '\xFF',        'a'};
    if (random() % 3 == 0) return static_cast<char>(random() % 256);
    return Telling[random() % Telling.size()];
}

// Each form marks what the byte loop marks, for every fill of a buffer from
// 0 to 128 bytes, at every alignment of the buffer, and never a byte at or
// past the fill (the bytes there are of an earlier fill and look like marks).
TEST(LineScan, EveryFormMarksAsTheByteLoopDoes) {
    std::mt19937 random(19);
    alignas(16) char storage[MarkedBytes + 16];
    for (int round = 0; round < 400; ++round) {
        for (char& c : storage) c = RandomByte(random);
        const size_t align = static_cast<size_t>(round) % 16;
        const char* bytes = storage + align;
        for (size_t count = 0; count <= MarkedBytes; ++count) {
            const BufferMarks expected = MarkBufferByByte(bytes, count);
            for (const auto& [name, mark] : ScanForms()) {
                if (mark(bytes, count) != expected) {
                    ADD_FAILURE() << name << ": round " << round << ", " << count << " bytes at alignment " << align;
                    return;
                }
            }
        }
    }
}

// The reference itself, on one buffer whose every byte is known.
TEST(LineScan, TheByteLoopMarksEachKindOfByte) {
    std::string bytes(MarkedBytes, 'x');
    bytes[0] = CarriageReturn;
    bytes[63] = EndOfTextMark;
    bytes[64] = LineFeed;
    bytes[100] = '\x80';
    bytes[127] = '\xFF';
    bytes[5] = '\x7F';
    bytes[6] = '\0';
    const BufferMarks marks = MarkBufferByByte(bytes.data(), bytes.size());
    EXPECT_EQ(marks.lineEnds, (ByteMarks{{1 | uint64_t{1} << 63, 0}}));
    EXPECT_EQ(marks.lineFeeds, (ByteMarks{{0, 1}}));
    EXPECT_EQ(marks.highBytes, (ByteMarks{{0, uint64_t{1} << 36 | uint64_t{1} << 63}}));
    EXPECT_EQ(MarkBufferByByte(bytes.data(), 64).lineFeeds, ByteMarks{});
}

// The bit searches on marks against plain loops over the bits, for every
// range of a buffer.
TEST(LineScan, MarkSearchesAgreeWithALoopOverTheBits) {
    std::mt19937_64 random(7);
    for (int round = 0; round < 40; ++round) {
        ByteMarks marks{{random() & random(), random() & random() & random()}};
        if (round % 4 == 0) marks.words[round % 8 == 0 ? 0 : 1] = 0;
        const auto marked = [&](size_t at) { return (marks.words[at / 64] >> (at % 64) & 1) != 0; };
        for (size_t from = 0; from <= MarkedBytes; ++from) {
            size_t next = from;
            while (next < MarkedBytes && !marked(next)) ++next;
            ASSERT_EQ(NextMark(marks, from), next) << "from " << from;
            size_t count = 0;
            for (size_t to = from; to <= MarkedBytes; ++to) {
                ASSERT_EQ(MarksBetween(marks, from, to), count) << from << " to " << to;
                ASSERT_EQ(AnyMarkBetween(marks, from, to), count > 0) << from << " to " << to;
                if (to < MarkedBytes && marked(to)) ++count;
            }
        }
    }
}

}  // namespace
}  // namespace runtime
