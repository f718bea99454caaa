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

void MarkBufferByByte(const char* bytes, Marking marking, BufferMarks& marks) {
    marks = BufferMarks{};
    for (size_t at = 0; at < MarkedBytes; ++at) {
        const char c = bytes[at];
        const size_t word = at / WordBits;
        const uint64_t bit = uint64_t{1} << (at % WordBits);
        if (EndsLine(c)) marks.lineEnds.words[word] |= bit;
        if (marking == Marking::LineEnds) continue;
        if (c == LineFeed && (at == 0 || !EndsLine(bytes[at - 1]))) marks.bareLineFeeds.words[word] |= bit;
        if (static_cast<unsigned char>(c) >= FirstHighByte) marks.highBytes.words[word] |= bit;
        if (c == '\0') marks.nulBytes.words[word] |= bit;
    }
}

#if defined(TQ_MARK_BUFFER_SSE2)
namespace {

// The bits of a chunk of sixteen bytes, for each kind of mark: a compare for
// the bytes that end a line and for LF; the bytes' own top bits, set for
// 0x80 and above.
uint64_t EndBits(__m128i chunk) {
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(CarriageReturn)),
                                      _mm_cmpeq_epi8(chunk, _mm_set1_epi8(EndOfTextMark)));
    return static_cast<uint16_t>(_mm_movemask_epi8(hits));
}

uint64_t FeedBits(__m128i chunk) {
    return static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(LineFeed))));
}

uint64_t HighBits(__m128i chunk) { return static_cast<uint16_t>(_mm_movemask_epi8(chunk)); }

uint64_t NulBits(__m128i chunk) {
    return static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_setzero_si128())));
}

// The marks of one kind for the 64 bytes at `bytes`: four chunks, each one's
// bits at their own place in the word.
template <uint64_t (*kindBits)(__m128i)>
uint64_t MarkWord(const char* bytes) {
    const auto chunk = [bytes](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)); };
    return kindBits(chunk(0)) | kindBits(chunk(16)) << 16 | kindBits(chunk(32)) << 32 | kindBits(chunk(48)) << 48;
}

}  // namespace

void MarkBufferSse2(const char* bytes, Marking marking, BufferMarks& marks) {
    const uint64_t endsLow = MarkWord<EndBits>(bytes);
    const uint64_t endsHigh = MarkWord<EndBits>(bytes + WordBits);
    marks.lineEnds = {{endsLow, endsHigh}};
    if (marking == Marking::LineEnds) {
        marks.bareLineFeeds = {};
        marks.highBytes = {};
        marks.nulBytes = {};
        return;
    }
    // An LF is bare unless the byte before it ends a line.
    marks.bareLineFeeds = {{MarkWord<FeedBits>(bytes) & ~(endsLow << 1),
                            MarkWord<FeedBits>(bytes + WordBits) & ~(endsHigh << 1 | endsLow >> (WordBits - 1))}};
    marks.highBytes = {{MarkWord<HighBits>(bytes), MarkWord<HighBits>(bytes + WordBits)}};
    marks.nulBytes = {{MarkWord<NulBits>(bytes), MarkWord<NulBits>(bytes + WordBits)}};
}
#endif

// SSE2 alone: a form in chunks of 32 bytes (AVX2) would pay only as straight
// code the compiler lays out as it does this one's. Written as one template
// over the chunk's width, its 32-byte instantiation built for AVX2 and chosen
// by the processor, it took 265 ms on the bench's 1 GB events file against
// SSE2's 198 (TQCHECK 608 against 531); the whole program built for AVX2,
// beside this form, gained 6% (TQTODAY) and 6 to 9% (TQCHECK), at most.
void MarkBuffer(const char* bytes, Marking marking, BufferMarks& marks) {
#if defined(TQ_MARK_BUFFER_SSE2)
    MarkBufferSse2(bytes, marking, marks);
#else
    MarkBufferByByte(bytes, marking, marks);
#endif
}

}  // namespace runtime
