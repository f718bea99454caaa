// The scan of a text buffer for what the line reader looks for: the bytes
// that end a line's characters (a CR, or the Ctrl-Z that ends the text), the
// bare line feeds (those not right after a CR or Ctrl-Z: an LF right after a
// CR goes with it, and nothing after a Ctrl-Z is read), the bytes of 0x80
// and above, and the NULs. A buffer is scanned once, when it is filled, into
// one bit per byte for each of the four; the reader then finds a line's end
// and what it holds with bit operations.
//
// The scan takes exactly a block of MarkedBytes bytes. It is written twice:
// a byte at a time, which is the reference, and sixteen bytes at a time with
// SSE2, which every x86-64 processor has. MarkBuffer is the one place that
// chooses; the tests hold the SSE2 form to the reference.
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
    ByteMarks lineEnds;       ///< CRs and Ctrl-Zs
    ByteMarks bareLineFeeds;  ///< LFs but those right after a CR or a Ctrl-Z of the buffer
    ByteMarks highBytes;      ///< bytes of 0x80 and above
    ByteMarks nulBytes;       ///< NULs
    bool operator==(const BufferMarks&) const = default;
};

/// What a scan marks: the line ends only, or also the bare LFs, the high
/// bytes and the NULs (left without marks otherwise).
enum class Marking : uint8_t { LineEnds, All };

/// Marks the block bytes[0, MarkedBytes) into `marks`: the scan's one form
/// for this build, chosen here.
void MarkBuffer(const char* block, Marking marking, BufferMarks& marks);

/// The same, a byte at a time: the reference, and the form of every host
/// without SSE2.
void MarkBufferByByte(const char* block, Marking marking, BufferMarks& marks);

#if defined(__SSE2__)
#define TQ_MARK_BUFFER_SSE2 1
/// The same, sixteen bytes at a time.
void MarkBufferSse2(const char* block, Marking marking, BufferMarks& marks);
#endif

/// The bits that stand for bytes [from, to) of a buffer (from <= to <=
/// MarkedBytes).
inline ByteMarks MarksOfSpan(size_t from, size_t to) {
    constexpr size_t WordBits = 64;
    // The bits below bit n of a word, n from 0 to 64.
    const auto below = [](size_t n) { return n >= WordBits ? ~uint64_t{0} : (uint64_t{1} << n) - 1; };
    const size_t highFrom = from > WordBits ? from - WordBits : 0;
    const size_t highTo = to > WordBits ? to - WordBits : 0;
    return {{below(to) & ~below(from), below(highTo) & ~below(highFrom)}};
}

/// The first marked byte at or after `from` (at most MarkedBytes), or
/// MarkedBytes when there is none.
inline size_t NextMark(const ByteMarks& marks, size_t from) {
    constexpr size_t WordBits = 64;
    if (from < WordBits) {
        if (const uint64_t low = marks.words[0] >> from) return from + static_cast<size_t>(std::countr_zero(low));
        from = WordBits;
    }
    if (from >= MarkedBytes) return MarkedBytes;
    const uint64_t high = marks.words[1] >> (from - WordBits);
    return high != 0 ? from + static_cast<size_t>(std::countr_zero(high)) : MarkedBytes;
}

/// How many of the bytes of `span` are marked.
inline size_t MarksIn(const ByteMarks& marks, const ByteMarks& span) {
    const uint64_t low = marks.words[0] & span.words[0];
    const uint64_t high = marks.words[1] & span.words[1];
    if ((low | high) == 0) return 0;
    return static_cast<size_t>(std::popcount(low) + std::popcount(high));
}

/// Whether any byte of `span` is marked.
inline bool AnyMarkIn(const ByteMarks& marks, const ByteMarks& span) {
    return ((marks.words[0] & span.words[0]) | (marks.words[1] & span.words[1])) != 0;
}

}  // namespace runtime
