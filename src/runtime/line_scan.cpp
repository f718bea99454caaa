#include "runtime/line_scan.h"

#if defined(TQ_MARK_BUFFER_SSE2)
#include <emmintrin.h>
#endif

#include "runtime/text_file.h"

namespace runtime {
namespace {

static_assert(MarkedBytes == TextBufferSize, "a scan marks one text buffer");
static_assert(MarkedBytes == 2 * mark_bits::WordBits, "a buffer's marks are two 64-bit words");

constexpr unsigned char FirstHighByte = 0x80;

void MarkByte(BufferMarks& marks, size_t at, char c) {
    const size_t word = at / mark_bits::WordBits;
    const uint64_t bit = uint64_t{1} << (at % mark_bits::WordBits);
    if (c == CarriageReturn || c == EndOfTextMark) marks.lineEnds.words[word] |= bit;
    if (c == LineFeed) marks.lineFeeds.words[word] |= bit;
    if (static_cast<unsigned char>(c) >= FirstHighByte) marks.highBytes.words[word] |= bit;
}

}  // namespace

BufferMarks MarkBufferByByte(const char* bytes, size_t count) {
    BufferMarks marks;
    for (size_t at = 0; at < count; ++at) MarkByte(marks, at, bytes[at]);
    return marks;
}

#if defined(TQ_MARK_BUFFER_SSE2)
BufferMarks MarkBufferSse2(const char* bytes, size_t count) {
    constexpr size_t Lanes = 16;
    const __m128i carriageReturns = _mm_set1_epi8(CarriageReturn);
    const __m128i endMarks = _mm_set1_epi8(EndOfTextMark);
    const __m128i lineFeeds = _mm_set1_epi8(LineFeed);
    const auto bits = [](__m128i hits) { return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(hits))}; };
    BufferMarks marks;
    size_t at = 0;
    for (; at + Lanes <= count; at += Lanes) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const size_t word = at / mark_bits::WordBits;
        const size_t shift = at % mark_bits::WordBits;
        marks.lineEnds.words[word] |=
            bits(_mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturns), _mm_cmpeq_epi8(chunk, endMarks))) << shift;
        marks.lineFeeds.words[word] |= bits(_mm_cmpeq_epi8(chunk, lineFeeds)) << shift;
        // A byte's top bit is what the mask takes: set for 0x80 and above.
        marks.highBytes.words[word] |= bits(chunk) << shift;
    }
    // The bytes of a short buffer that no whole chunk covers.
    for (; at < count; ++at) MarkByte(marks, at, bytes[at]);
    return marks;
}
#endif

BufferMarks MarkBuffer(const char* bytes, size_t count) {
#if defined(TQ_MARK_BUFFER_SSE2)
    return MarkBufferSse2(bytes, count);
#else
    return MarkBufferByByte(bytes, count);
#endif
}

}  // namespace runtime
