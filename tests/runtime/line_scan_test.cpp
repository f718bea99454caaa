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

using MarkWay = void (*)(const char*, Marking, BufferMarks&);

BufferMarks Marked(MarkWay mark, const char* bytes, Marking marking = Marking::All) {
    BufferMarks marks;
    // Marks already there must not show through.
    marks.lineEnds.words[1] = marks.bareLineFeeds.words[0] = marks.highBytes.words[1] = marks.nulBytes.words[0] =
        ~uint64_t{0};
    mark(bytes, marking, marks);
    return marks;
}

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

// Each form marks what the byte loop marks, on random blocks at every
// alignment.
TEST(LineScan, EveryFormMarksAsTheByteLoopDoes) {
    std::mt19937 random(19);
    alignas(16) char storage[MarkedBytes + 16];
    for (int round = 0; round < 20000; ++round) {
        for (char& c : storage) c = RandomByte(random);
        const size_t align = static_cast<size_t>(round) % 16;
        const char* bytes = storage + align;
        for (const Marking marking : {Marking::All, Marking::LineEnds}) {
            const BufferMarks expected = Marked(MarkBufferByByte, bytes, marking);
            for (const auto& [name, mark] : ScanForms()) {
                if (Marked(mark, bytes, marking) != expected) {
                    ADD_FAILURE() << name << ": round " << round << " at alignment " << align
                                  << (marking == Marking::All ? "" : ", line ends only");
                    return;
                }
            }
        }
    }
}

// The reference itself, on one buffer whose every byte is known: an LF
// right after a CR or a Ctrl-Z is not bare, one at the buffer's start is.
TEST(LineScan, TheByteLoopMarksEachKindOfByte) {
    std::string bytes(MarkedBytes, 'x');
    bytes[0] = LineFeed;
    bytes[1] = CarriageReturn;
    bytes[2] = LineFeed;
    bytes[62] = EndOfTextMark;
    bytes[63] = LineFeed;
    bytes[64] = LineFeed;
    bytes[100] = '\x80';
    bytes[127] = '\xFF';
    bytes[5] = '\x7F';
    bytes[6] = '\0';
    const BufferMarks marks = Marked(MarkBufferByByte, bytes.data());
    EXPECT_EQ(marks.lineEnds, (ByteMarks{{uint64_t{1} << 1 | uint64_t{1} << 62, 0}}));
    EXPECT_EQ(marks.bareLineFeeds, (ByteMarks{{1, 1}}));
    EXPECT_EQ(marks.highBytes, (ByteMarks{{0, uint64_t{1} << 36 | uint64_t{1} << 63}}));
    EXPECT_EQ(marks.nulBytes, (ByteMarks{{uint64_t{1} << 6, 0}}));
    const BufferMarks ends = Marked(MarkBufferByByte, bytes.data(), Marking::LineEnds);
    EXPECT_EQ(ends.lineEnds, marks.lineEnds);
    EXPECT_EQ(ends.bareLineFeeds, ByteMarks{});
    EXPECT_EQ(ends.highBytes, ByteMarks{});
    EXPECT_EQ(ends.nulBytes, ByteMarks{});
}

// The bit searches on marks against plain loops over the bits, for every
// span of a buffer.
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
                const ByteMarks span = MarksOfSpan(from, to);
                for (size_t at = 0; at < MarkedBytes; ++at) {
                    ASSERT_EQ((span.words[at / 64] >> (at % 64) & 1) != 0, at >= from && at < to) << at;
                }
                ASSERT_EQ(MarksIn(marks, span), count) << from << " to " << to;
                ASSERT_EQ(AnyMarkIn(marks, span), count > 0) << from << " to " << to;
                if (to < MarkedBytes && marked(to)) ++count;
            }
        }
    }
}

}  // namespace
}  // namespace runtime
