#include "runtime/line_scan.h"

#if defined(TQ_MARK_BUFFER_SSE2)
#include <emmintrin.h>
#endif

#include "runtime/text_file.h"

namespace runtime {
namespace {

static_assert(MarkedBytes == TextBufferSize, "a scan marks one text buffer");
static_assert(MarkedBytes == 128, "a buffer's marks are two 64-bit words");

constexpr size_t WordBits = 64;
constexpr unsigned char FirstHighByte = 0x80;

bool EndsLine(char c) { return c == CarriageReturn || c == EndOfTextMark; }

}  // namespace

void MarkBufferByByte(const char* bytes, size_t count, Marking marking, BufferMarks& marks) {
    marks = BufferMarks{};
    for (size_t at = 0; at < count; ++at) {
        const char c = bytes[at];
        const size_t word = at / WordBits;
        const uint64_t bit = uint64_t{1} << (at % WordBits);
        if (EndsLine(c)) marks.lineEnds.words[word] |= bit;
        if (marking == Marking::LineEnds) continue;
        if (c == LineFeed && (at == 0 || !EndsLine(bytes[at - 1]))) marks.bareLineFeeds.words[word] |= bit;
        if (static_cast<unsigned char>(c) >= FirstHighByte) marks.highBytes.words[word] |= bit;
    }
}

#if defined(TQ_MARK_BUFFER_SSE2)
namespace {

// The marks of 64 bytes, one word of each kind.
struct WordMarks {
    uint64_t ends = 0;
    uint64_t feeds = 0;  // every LF, bare or not
    uint64_t high = 0;
};

// Sixteen bytes at a time: a compare for each byte that ends a line and for
// LF, and the bytes' own top bits, set for 0x80 and above.
WordMarks MarkWordSse2(const char* bytes, Marking marking) {
    constexpr size_t Lanes = 16;
    const __m128i carriageReturns = _mm_set1_epi8(CarriageReturn);
    const __m128i endMarks = _mm_set1_epi8(EndOfTextMark);
    const __m128i lineFeeds = _mm_set1_epi8(LineFeed);
    const auto bits = [](__m128i hits) { return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(hits))}; };
    WordMarks marks;
    for (size_t lane = 0; lane < WordBits; lane += Lanes) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + lane));
        marks.ends |= bits(_mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturns), _mm_cmpeq_epi8(chunk, endMarks)))
                      << lane;
        if (marking == Marking::LineEnds) continue;
        marks.feeds |= bits(_mm_cmpeq_epi8(chunk, lineFeeds)) << lane;
        marks.high |= bits(chunk) << lane;
    }
    return marks;
}

}  // namespace

void MarkBufferSse2(const char* bytes, size_t count, Marking marking, BufferMarks& marks) {
    // The whole buffer is looked at; the bits of bytes past the fill are
    // cleared.
    const WordMarks low = MarkWordSse2(bytes, marking);
    const WordMarks high = MarkWordSse2(bytes + WordBits, marking);
    const ByteMarks filled = MarksOfSpan(0, count);
    marks.lineEnds = {{low.ends & filled.words[0], high.ends & filled.words[1]}};
    // An LF is bare unless the byte before it ends a line.
    marks.bareLineFeeds = {{low.feeds & ~(low.ends << 1) & filled.words[0],
                            high.feeds & ~(high.ends << 1 | low.ends >> (WordBits - 1)) & filled.words[1]}};
    marks.highBytes = {{low.high & filled.words[0], high.high & filled.words[1]}};
}
#endif

void MarkBuffer(const char* bytes, size_t count, Marking marking, BufferMarks& marks) {
#if defined(TQ_MARK_BUFFER_SSE2)
    MarkBufferSse2(bytes, count, marking, marks);
#else
    MarkBufferByByte(bytes, count, marking, marks);
#endif
}

}  // namespace runtime
