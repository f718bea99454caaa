// The scan of a text buffer for what the line reader looks for: the bytes
// that end a line's characters (a CR, or the Ctrl-Z that ends the text), the
// line feeds, and the bytes of 0x80 and above. A buffer is scanned once, when
// it is filled, into one bit per byte for each of the three; the reader then
// finds a line's end and what it holds with bit operations.
//
// The scan is written twice: a byte at a time, which is the reference, and
// sixteen bytes at a time with SSE2, which every x86-64 processor has. The
// build chooses (MarkBuffer); the tests hold the SSE2 form to the reference.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace runtime {

/// How many bytes one scan marks: a text buffer's size.
inline constexpr size_t MarkedBytes = 128;

/// One bit for each byte of a buffer: bit i of word i / 64 stands for byte i.
struct ByteMarks {
    uint64_t words[2] = {};
    bool operator==(const ByteMarks&) const = default;
};

/// What the scan of a buffer found.
struct BufferMarks {
    ByteMarks lineEnds;   ///< CRs and Ctrl-Zs
    ByteMarks lineFeeds;  ///< LFs
    ByteMarks highBytes;  ///< bytes of 0x80 and above
    bool operator==(const BufferMarks&) const = default;
};

/// The marks of bytes[0, count), count at most MarkedBytes; bytes from count
/// on are not read and have no marks.
BufferMarks MarkBuffer(const char* bytes, size_t count);

/// The same, a byte at a time: the reference, and the form of every host
/// without SSE2.
BufferMarks MarkBufferByByte(const char* bytes, size_t count);

#if defined(__SSE2__)
#define TQ_MARK_BUFFER_SSE2 1
/// The same, sixteen bytes at a time.
BufferMarks MarkBufferSse2(const char* bytes, size_t count);
#endif

namespace mark_bits {

constexpr size_t WordBits = 64;

/// The bits of the word that stands for bytes [base, base + 64) that lie in
/// [from, to).
inline uint64_t WordSpan(size_t from, size_t to, size_t base) {
    const auto below = [base](size_t at) -> uint64_t {
        if (at <= base) return 0;
        return at - base >= WordBits ? ~uint64_t{0} : (uint64_t{1} << (at - base)) - 1;
    };
    return below(to) & ~below(from);
}

}  // namespace mark_bits

/// The first marked byte at or after `from` (at most MarkedBytes), or
/// MarkedBytes when there is none.
inline size_t NextMark(const ByteMarks& marks, size_t from) {
    using mark_bits::WordBits;
    if (from < WordBits) {
        if (const uint64_t low = marks.words[0] >> from) return from + static_cast<size_t>(std::countr_zero(low));
        from = WordBits;
    }
    if (from >= MarkedBytes) return MarkedBytes;
    const uint64_t high = marks.words[1] >> (from - WordBits);
    return high != 0 ? from + static_cast<size_t>(std::countr_zero(high)) : MarkedBytes;
}

/// How many of bytes [from, to) are marked (from <= to <= MarkedBytes).
inline size_t MarksBetween(const ByteMarks& marks, size_t from, size_t to) {
    using mark_bits::WordSpan;
    const uint64_t low = marks.words[0] & WordSpan(from, to, 0);
    const uint64_t high = marks.words[1] & WordSpan(from, to, mark_bits::WordBits);
    if ((low | high) == 0) return 0;  // mostly so: a line feed inside a line is rare
    return static_cast<size_t>(std::popcount(low) + std::popcount(high));
}

/// Whether any of bytes [from, to) is marked.
inline bool AnyMarkBetween(const ByteMarks& marks, size_t from, size_t to) {
    using mark_bits::WordSpan;
    return ((marks.words[0] & WordSpan(from, to, 0)) | (marks.words[1] & WordSpan(from, to, mark_bits::WordBits))) !=
           0;
}

}  // namespace runtime
