#include "runtime/line_scan.h"

#include <bit>
#include <cstring>
#ifdef TQ_LINE_SCAN_SSE2
#include <emmintrin.h>
#endif
#ifdef TQ_LINE_SCAN_AVX2
#include <immintrin.h>
#endif

#include "platform/processor.h"
#include "runtime/text_file.h"

namespace runtime {
namespace {

// Appends to the line what still fits of the bytes.
void AppendToLine(core::Text& line, const char* bytes, size_t count) {
    const size_t room = line.chars.size() - line.length;
    const size_t take = count < room ? count : room;
    std::memcpy(line.chars.data() + line.length, bytes, take);
    line.length = static_cast<uint8_t>(line.length + take);
}

// The vector scans store each chunk they look at whole in the line (what lies
// past the line's length does not count), so they run only when the whole
// rest of the buffer would fit there, and only on a buffer of at least one
// chunk: its last bytes are looked at in the chunk that ends it, so that no
// load reaches past the buffer.
bool FitsVectorScan(size_t from, size_t end, size_t lanes, const core::Text& line) {
    return end >= lanes && end - from <= line.chars.size() - line.length;
}

}  // namespace

size_t TakeLineBytesByByte(const char* buffer, size_t from, size_t end, core::Text& line) {
    size_t stop = from;
    while (stop < end && buffer[stop] != CarriageReturn && buffer[stop] != EndOfTextMark) ++stop;
    AppendToLine(line, buffer + from, stop - from);
    return stop;
}

#ifdef TQ_LINE_SCAN_SSE2
size_t TakeLineBytesSse2(const char* buffer, size_t from, size_t end, core::Text& line) {
    constexpr size_t Lanes = 16;
    if (!FitsVectorScan(from, end, Lanes, line)) return TakeLineBytesByByte(buffer, from, end, line);
    const __m128i carriageReturns = _mm_set1_epi8(CarriageReturn);
    const __m128i endMarks = _mm_set1_epi8(EndOfTextMark);
    const auto load = [&](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + at)); };
    const auto matches = [&](__m128i chunk) {
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturns), _mm_cmpeq_epi8(chunk, endMarks));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    };
    char* out = line.chars.data() + line.length;  // where buffer[from] goes
    const auto took = [&](size_t stop) {
        line.length = static_cast<uint8_t>(line.length + (stop - from));
        return stop;
    };
    size_t at = from;
    for (; at + Lanes <= end; at += Lanes) {
        const __m128i chunk = load(at);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (at - from)), chunk);
        if (const unsigned found = matches(chunk)) return took(at + static_cast<size_t>(std::countr_zero(found)));
    }
    if (at == end) return took(end);
    const size_t last = end - Lanes;
    const __m128i chunk = load(last);
    const unsigned found = matches(chunk) >> (at - last);  // lanes before `at` were looked at
    const size_t stop = found != 0 ? at + static_cast<size_t>(std::countr_zero(found)) : end;
    if (last >= from) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (last - from)), chunk);
    } else {
        std::memcpy(out, buffer + from, stop - from);
    }
    return took(stop);
}
#endif

#ifdef TQ_LINE_SCAN_AVX2
// The SSE2 scan with chunks of thirty-two bytes. Written out without helper
// lambdas: they would not be compiled for AVX2 as this function is.
__attribute__((target("avx2"))) size_t TakeLineBytesAvx2(const char* buffer, size_t from, size_t end,
                                                         core::Text& line) {
    constexpr size_t Lanes = 32;
    if (!FitsVectorScan(from, end, Lanes, line)) return TakeLineBytesSse2(buffer, from, end, line);
    const __m256i carriageReturns = _mm256_set1_epi8(CarriageReturn);
    const __m256i endMarks = _mm256_set1_epi8(EndOfTextMark);
    char* out = line.chars.data() + line.length;  // where buffer[from] goes
    size_t at = from;
    size_t stop = end;
    for (; at + Lanes <= end; at += Lanes) {
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (at - from)), chunk);
        const __m256i hits =
            _mm256_or_si256(_mm256_cmpeq_epi8(chunk, carriageReturns), _mm256_cmpeq_epi8(chunk, endMarks));
        if (const unsigned found = static_cast<unsigned>(_mm256_movemask_epi8(hits))) {
            stop = at + static_cast<size_t>(std::countr_zero(found));
            break;
        }
    }
    if (at < end && stop == end) {
        const size_t last = end - Lanes;
        const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer + last));
        const __m256i hits =
            _mm256_or_si256(_mm256_cmpeq_epi8(chunk, carriageReturns), _mm256_cmpeq_epi8(chunk, endMarks));
        const unsigned found =
            static_cast<unsigned>(_mm256_movemask_epi8(hits)) >> (at - last);  // lanes before `at` were looked at
        if (found != 0) stop = at + static_cast<size_t>(std::countr_zero(found));
        if (last >= from) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (last - from)), chunk);
        } else {
            std::memcpy(out, buffer + from, stop - from);
        }
    }
    line.length = static_cast<uint8_t>(line.length + (stop - from));
    return stop;
}
#endif

// ---- The stops of a whole buffer ---------------------------------------

static_assert(TextBufferSize == 2 * 64, "a buffer's stops are two 64-bit words");

namespace {

constexpr uint64_t EveryByte = 0x0101010101010101;
constexpr uint64_t LowSevenBits = 0x7F7F7F7F7F7F7F7F;

// The top bit of each byte of v that is zero, and no other bit: a byte's low
// seven bits plus 0x7F reach its top bit unless they are all clear, and the
// sum never carries into the next byte.
uint64_t ZeroBytes(uint64_t v) { return ~(((v & LowSevenBits) + LowSevenBits) | v | LowSevenBits); }

// The stops of eight bytes (the first in the lowest bits, as loaded on a
// little-endian host) as eight bits: the byte flags are gathered by one
// multiplication, whose partial products never overlap.
uint64_t StopsOfWord(uint64_t bytes) {
    const uint64_t flags = ZeroBytes(bytes ^ (EveryByte * static_cast<unsigned char>(CarriageReturn))) |
                           ZeroBytes(bytes ^ (EveryByte * static_cast<unsigned char>(EndOfTextMark)));
    constexpr uint64_t Gather = 0x0102040810204080;
    return ((flags >> 7) * Gather) >> 56;
}

uint64_t LoadWord(const char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

}  // namespace

LineStops FindLineStopsByWord(const char* buffer) {
    LineStops stops{};
    for (size_t at = 0; at < TextBufferSize; at += 8)
        stops.words[at / 64] |= StopsOfWord(LoadWord(buffer + at)) << (at % 64);
    return stops;
}

#ifdef TQ_LINE_SCAN_SSE2
LineStops FindLineStopsSse2(const char* buffer) {
    const __m128i carriageReturns = _mm_set1_epi8(CarriageReturn);
    const __m128i endMarks = _mm_set1_epi8(EndOfTextMark);
    const auto stopsAt = [&](size_t at) -> uint64_t {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + at));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturns), _mm_cmpeq_epi8(chunk, endMarks));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    };
    // Written out, so that each chunk's bits land by a constant shift.
    return {{stopsAt(0) | stopsAt(16) << 16 | stopsAt(32) << 32 | stopsAt(48) << 48,
             stopsAt(64) | stopsAt(80) << 16 | stopsAt(96) << 32 | stopsAt(112) << 48}};
}
#endif

#ifdef TQ_LINE_SCAN_AVX2
// The stops of thirty-two bytes as thirty-two bits. Always inlined: it is
// compiled for AVX2 as its caller is, and the constants are made once there.
__attribute__((target("avx2"), always_inline)) static inline uint64_t StopsOf32Bytes(const char* bytes) {
    const __m256i chunk = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i hits = _mm256_or_si256(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(CarriageReturn)),
                                         _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(EndOfTextMark)));
    return static_cast<uint32_t>(_mm256_movemask_epi8(hits));
}

__attribute__((target("avx2"))) LineStops FindLineStopsAvx2(const char* buffer) {
    return {{StopsOf32Bytes(buffer) | StopsOf32Bytes(buffer + 32) << 32,
             StopsOf32Bytes(buffer + 64) | StopsOf32Bytes(buffer + 96) << 32}};
}
#endif

LineStops FindLineStops(const char* buffer) {
#ifdef TQ_LINE_SCAN_AVX2
    static const bool avx2 = platform::ProcessorHasAvx2();
    if (avx2) return FindLineStopsAvx2(buffer);
#endif
#ifdef TQ_LINE_SCAN_SSE2
    return FindLineStopsSse2(buffer);
#else
    return FindLineStopsByWord(buffer);
#endif
}

// ---- The chosen scan ---------------------------------------------------

size_t TakeLineBytes(const char* buffer, size_t from, size_t end, core::Text& line) {
#ifdef TQ_LINE_SCAN_AVX2
    static const bool avx2 = platform::ProcessorHasAvx2();
    if (avx2) return TakeLineBytesAvx2(buffer, from, end, line);
#endif
#ifdef TQ_LINE_SCAN_SSE2
    return TakeLineBytesSse2(buffer, from, end, line);
#else
    return TakeLineBytesByByte(buffer, from, end, line);
#endif
}

}  // namespace runtime
