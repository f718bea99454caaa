// The scan of a line's bytes in a text file's buffer, for ReadLine: the bytes
// up to the first CR or Ctrl-Z are taken into the line (what still fits of
// them), and the scan says where it stopped.
//
// There are three ways to scan, which give the same lines: a byte at a time
// (every host), sixteen bytes at a time with SSE2 (every x86-64) and
// thirty-two at a time with AVX2 (x86-64 processors that have it, found out
// at run time). TakeLineBytes uses the widest one the processor has; the
// others are here so that the tests can run each one on the same bytes.
//
// For a reader that takes every line that lies in a buffer at once, the
// places of all the CRs and Ctrl-Zs of a whole text buffer are found in one
// pass, as bits, in the same three ways (eight bytes at a time stands in for
// the byte loop there).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/capped_text.h"
#include "runtime/text_file.h"

namespace runtime {

/// Takes into `line` the bytes of buffer[from, end) that come before the
/// first CR or Ctrl-Z (all of them when there is none; only what still fits
/// in the line), and gives where it stopped: at that CR or Ctrl-Z, or at end.
size_t TakeLineBytes(const char* buffer, size_t from, size_t end, core::Text& line);

/// The same, a byte at a time.
size_t TakeLineBytesByByte(const char* buffer, size_t from, size_t end, core::Text& line);

#if defined(__SSE2__) || defined(_M_X64)
#define TQ_LINE_SCAN_SSE2 1
/// The same, sixteen bytes at a time (SSE2).
size_t TakeLineBytesSse2(const char* buffer, size_t from, size_t end, core::Text& line);
#endif

#if defined(TQ_LINE_SCAN_SSE2) && defined(__GNUC__) && defined(__x86_64__)
#define TQ_LINE_SCAN_AVX2 1
/// The same, thirty-two bytes at a time (AVX2). Only where platform::ProcessorHasAvx2().
size_t TakeLineBytesAvx2(const char* buffer, size_t from, size_t end, core::Text& line);
#endif

/// The places of the CRs and Ctrl-Zs in a text buffer of 128 bytes: bit i
/// of word i / 64 is set when byte i is one of them.
struct LineStops {
    uint64_t words[2];
};

/// The stops of all 128 bytes of buffer, whatever its fill.
LineStops FindLineStops(const char* buffer);

/// The same, eight bytes at a time in plain integers (every host).
LineStops FindLineStopsByWord(const char* buffer);

#ifdef TQ_LINE_SCAN_SSE2
/// The same, sixteen bytes at a time (SSE2).
LineStops FindLineStopsSse2(const char* buffer);
#endif

#ifdef TQ_LINE_SCAN_AVX2
/// The same, thirty-two bytes at a time (AVX2). Only where platform::ProcessorHasAvx2().
LineStops FindLineStopsAvx2(const char* buffer);
#endif

/// The first stop at or after byte `from` (below 128), or 128 when there is
/// none.
inline size_t NextLineStop(const LineStops& stops, size_t from) {
    constexpr size_t WordBits = 64;
    if (from < WordBits) {
        if (const uint64_t low = stops.words[0] >> from) return from + static_cast<size_t>(std::countr_zero(low));
        from = WordBits;
    }
    const uint64_t high = stops.words[1] >> (from - WordBits);
    return high != 0 ? from + static_cast<size_t>(std::countr_zero(high)) : 2 * WordBits;
}

/// Copies a whole text buffer in moves of sixteen bytes, unrolled: as one
/// copy of 128 bytes, or of a line's exact length, the compiler makes it a
/// string instruction, which is slow to start for so few bytes.
inline void CopyWholeBuffer(char* out, const char* in) {
    constexpr size_t Wide = 16;
    static_assert(TextBufferSize % Wide == 0);
#pragma GCC unroll 8
    for (size_t at = 0; at < TextBufferSize; at += Wide) std::memcpy(out + at, in + at, Wide);
}

}  // namespace runtime
