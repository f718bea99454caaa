#include "toolkit/raw_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace toolkit {
namespace {

constexpr int NoByte = -1;

// The next byte after a refill of the used-up buffer.
int PeekAfterRefill(RawReader& reader) {
    runtime::TextFileRecord& file = *reader.file;
    if (reader.error != 0) return NoByte;
    if (const uint16_t result = runtime::FillInputBuffer(file)) {
        reader.error = result;
        return NoByte;
    }
    if (file.BufferPos == file.BufferEnd) return NoByte;
    return static_cast<unsigned char>(file.BufferPtr[file.BufferPos]);
}

// The next byte without taking it, refilling the buffer when it is used up.
inline int Peek(RawReader& reader) {
    const runtime::TextFileRecord& file = *reader.file;
    if (file.BufferPos < file.BufferEnd && reader.error == 0) {
        return static_cast<unsigned char>(file.BufferPtr[file.BufferPos]);
    }
    return PeekAfterRefill(reader);
}

// LineStop's last bytes, from `at` on, one at a time: where the line stops
// (end when it does not), its LFs counted and its high bytes noted, each byte
// also stored in `out` when given.
size_t LineStopBytes(const char* bytes, size_t at, size_t from, size_t end, RawLine& line, char* out) {
    for (; at < end; ++at) {
        if (bytes[at] == runtime::CarriageReturn || bytes[at] == runtime::EndOfTextMark) return at;
        if (bytes[at] == runtime::LineFeed) ++line.bareLineFeeds;
        if (static_cast<unsigned char>(bytes[at]) >= 0x80) line.highBytes = true;
        if (out != nullptr) out[at - from] = bytes[at];
    }
    return end;
}

#if defined(__SSE2__) || defined(_M_X64)

// Where the line's bytes in bytes[from, end) stop: at the first CR or Ctrl-Z,
// else at the end; counts the LFs before it and notes whether a byte before
// it is 0x80 or above. With the vector instructions that every x86-64 has,
// sixteen bytes at a time, as the text layer's line reader looks for a
// line's end; the last bytes of a buffer, fewer than sixteen, one by one.
// When `out` is given (with room for end - from bytes), each chunk looked at
// is also stored there whole, bytes[from] at out[0]: what lies past the stop
// is not part of the line, and a store of a whole chunk is cheaper than a
// copy of the line's exact length afterwards.
size_t LineStop(const char* bytes, size_t from, size_t end, RawLine& line, char* out) {
    constexpr size_t Lanes = 16;
    const __m128i carriageReturns = _mm_set1_epi8(runtime::CarriageReturn);
    const __m128i endMarks = _mm_set1_epi8(runtime::EndOfTextMark);
    const __m128i lineFeeds = _mm_set1_epi8(runtime::LineFeed);
    size_t at = from;
    while (at + Lanes <= end) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        if (out != nullptr) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (at - from)), chunk);
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturns), _mm_cmpeq_epi8(chunk, endMarks)),
                         _mm_cmpeq_epi8(chunk, lineFeeds));
        const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(hits));  // bit i: byte at + i
        const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(chunk));  // the bytes' top bits
        if (found == 0) {
            line.highBytes = line.highBytes || high != 0;
            at += Lanes;
            continue;
        }
        const unsigned before = static_cast<unsigned>(std::countr_zero(found));
        line.highBytes = line.highBytes || (high & ((1u << before) - 1)) != 0;
        at += before;
        if (bytes[at] != runtime::LineFeed) return at;
        ++line.bareLineFeeds;
        ++at;
    }
    return LineStopBytes(bytes, at, from, end, line, out);
}

#else

static_assert(std::endian::native == std::endian::little, "LineStop reads the bytes of a word lowest first");

constexpr uint64_t EachByte = 0x0101010101010101;
constexpr uint64_t HighBits = 0x8080808080808080;

// The high bit of each byte of `word` that is `byte`, and perhaps of bytes
// above such a one; the lowest bit set is always right.
constexpr uint64_t BytesEqual(uint64_t word, char byte) {
    const uint64_t x = word ^ (EachByte * static_cast<unsigned char>(byte));
    return (x - EachByte) & ~x & HighBits;
}

// Where the line's bytes in bytes[from, end) stop: at the first CR or Ctrl-Z,
// else at the end; counts the LFs before it and notes whether a byte before
// it is 0x80 or above. Without vector instructions, eight bytes at a time
// (the bytes in memory order, lowest first, on the little-endian hosts built
// for). When `out` is given (with room for
// end - from bytes), each word looked at is also stored there whole,
// bytes[from] at out[0].
size_t LineStop(const char* bytes, size_t from, size_t end, RawLine& line, char* out) {
    size_t at = from;
    while (at + sizeof(uint64_t) <= end) {
        uint64_t word;
        std::memcpy(&word, bytes + at, sizeof word);
        if (out != nullptr) std::memcpy(out + (at - from), &word, sizeof word);
        const uint64_t hits = BytesEqual(word, runtime::CarriageReturn) | BytesEqual(word, runtime::EndOfTextMark) |
                              BytesEqual(word, runtime::LineFeed);
        if (hits == 0) {
            line.highBytes = line.highBytes || (word & HighBits) != 0;
            at += sizeof(uint64_t);
            continue;
        }
        const size_t before = static_cast<size_t>(std::countr_zero(hits)) / 8;
        const uint64_t bytesBefore = (uint64_t{1} << (8 * before)) - 1;  // before is 0 to 7
        line.highBytes = line.highBytes || (word & HighBits & bytesBefore) != 0;
        at += before;
        if (bytes[at] != runtime::LineFeed) return at;
        ++line.bareLineFeeds;
        ++at;
    }
    return LineStopBytes(bytes, at, from, end, line, out);
}

#endif

// Appends what the text has room for, as the line reader keeps a line's start.
void Keep(core::Text& text, const char* bytes, size_t count) {
    const size_t take = std::min(count, text.chars.size() - text.length);
    std::memcpy(text.chars.data() + text.length, bytes, take);
    text.length = static_cast<uint8_t>(text.length + take);
}

void Take(RawReader& reader) {
    ++reader.file->BufferPos;
    ++reader.offset;
}

}  // namespace

bool NextRawLine(RawReader& reader, RawLine& line, core::Text& text) {
    const int first = Peek(reader);
    if (first == NoByte || first == runtime::EndOfTextMark) return false;
    line = RawLine{};
    text.Clear();
    runtime::TextFileRecord& file = *reader.file;
    // The bytes up to the CR or the Ctrl-Z, a buffer at a time.
    while (Peek(reader) != NoByte) {
        const char* bytes = file.BufferPtr;
        const size_t from = file.BufferPos;
        // Mostly the rest of the buffer fits in the text, and the scan
        // stores it there; else only the start that fits is kept.
        const bool fits = file.BufferEnd - from <= text.chars.size() - text.length;
        const size_t stop =
            LineStop(bytes, from, file.BufferEnd, line, fits ? text.chars.data() + text.length : nullptr);
        if (fits) {
            text.length = static_cast<uint8_t>(text.length + (stop - from));
        } else {
            Keep(text, bytes + from, stop - from);
        }
        line.length += stop - from;
        reader.offset += stop - from;
        file.BufferPos = static_cast<uint16_t>(stop);
        if (stop == file.BufferEnd) continue;
        if (bytes[stop] == runtime::EndOfTextMark) break;
        Take(reader);  // the CR
        line.endsWithCr = true;
        if (Peek(reader) == runtime::LineFeed) Take(reader);
        break;
    }
    return reader.error == 0;
}

RawTail ReadRawTail(RawReader& reader) {
    RawTail tail;
    if (Peek(reader) != runtime::EndOfTextMark) return tail;
    tail.ctrlZ = true;
    // Lines behind the Ctrl-Z as an editor shows them: split at CR and at LF,
    // counted when they hold anything but Ctrl-Z.
    bool contentInLine = false;
    runtime::TextFileRecord& file = *reader.file;
    int c;
    while ((c = Peek(reader)) != NoByte) {
        ++file.BufferPos;  // the offset stays at the end of the text
        if (c == runtime::CarriageReturn || c == runtime::LineFeed) {
            if (contentInLine) ++tail.linesAfter;
            contentInLine = false;
        } else if (c != runtime::EndOfTextMark) {
            contentInLine = true;
        }
    }
    if (contentInLine) ++tail.linesAfter;
    return tail;
}

}  // namespace toolkit
