#include "toolkit/raw_lines.h"

#include <algorithm>
#include <cstring>
#ifdef TQ_LINE_SCAN_SSE2
#include <emmintrin.h>
#endif
#ifdef TQ_LINE_SCAN_AVX2
#include <immintrin.h>
#endif

#include "platform/processor.h"

namespace toolkit {
namespace {

constexpr int NoByte = -1;
constexpr size_t WordBits = 64;
constexpr unsigned char FirstHighByte = 0x80;
static_assert(runtime::TextBufferSize == 2 * WordBits, "a buffer's marks are two 64-bit words");

bool IsStop(char c) { return c == runtime::CarriageReturn || c == runtime::EndOfTextMark || c == runtime::LineFeed; }

// The bits of a word below bit `count`, for any count.
uint64_t BitsBelow(size_t count) { return count >= WordBits ? ~uint64_t{0} : (uint64_t{1} << count) - 1; }

// Whether a mark stands among bytes [from, to) of the buffer.
bool AnyMarkIn(const runtime::LineStops& marks, size_t from, size_t to) {
    const uint64_t low = BitsBelow(to) & ~BitsBelow(from);
    const uint64_t high =
        BitsBelow(to > WordBits ? to - WordBits : 0) & ~BitsBelow(from > WordBits ? from - WordBits : 0);
    return ((marks.words[0] & low) | (marks.words[1] & high)) != 0;
}

// Whether a high byte stands among bytes [from, to) of the buffer; mostly a
// buffer holds none, and the range is not looked at.
inline bool HighBytesIn(const BufferMarks& marks, size_t from, size_t to) {
    return (marks.high.words[0] | marks.high.words[1]) != 0 && AnyMarkIn(marks.high, from, to);
}

// The marks of a buffer, a byte at a time.
BufferMarks MarkBytes(const char* buffer) {
    BufferMarks marks{};
    for (size_t at = 0; at < runtime::TextBufferSize; ++at) {
        const uint64_t bit = uint64_t{1} << (at % WordBits);
        if (IsStop(buffer[at])) marks.stops.words[at / WordBits] |= bit;
        if (static_cast<unsigned char>(buffer[at]) >= FirstHighByte) marks.high.words[at / WordBits] |= bit;
    }
    return marks;
}

#ifdef TQ_LINE_SCAN_SSE2

// Sixteen bytes at a time, with the vector instructions that every x86-64
// has: a compare for each stop, and the bytes' own top bits for the high
// ones. The words are put together in registers and stored once each, into
// `marks` itself: a copy of a returned struct would read them back before
// their stores are done.
void MarkSse2(const char* buffer, BufferMarks& marks) {
    constexpr size_t Lanes = 16;
    const __m128i carriageReturns = _mm_set1_epi8(runtime::CarriageReturn);
    const __m128i endMarks = _mm_set1_epi8(runtime::EndOfTextMark);
    const __m128i lineFeeds = _mm_set1_epi8(runtime::LineFeed);
    uint64_t stops[2] = {};
    uint64_t high[2] = {};
#pragma GCC unroll 8
    for (size_t at = 0; at < runtime::TextBufferSize; at += Lanes) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + at));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturns), _mm_cmpeq_epi8(chunk, endMarks)),
                         _mm_cmpeq_epi8(chunk, lineFeeds));
        const size_t shift = at % WordBits;
        stops[at / WordBits] |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(hits))} << shift;
        high[at / WordBits] |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(chunk))} << shift;
    }
    marks.stops.words[0] = stops[0];
    marks.stops.words[1] = stops[1];
    marks.high.words[0] = high[0];
    marks.high.words[1] = high[1];
}

#endif

#ifdef TQ_LINE_SCAN_AVX2

// Thirty-two bytes at a time, as MarkSse2 does it, except that the high
// bytes' marks are put together only for a buffer that has such a byte:
// mostly none has, and one test of all the bytes' top bits tells. Written
// out without helpers: they would not be compiled for AVX2 as this function is.
__attribute__((target("avx2"))) void MarkAvx2(const char* buffer, BufferMarks& marks) {
    constexpr size_t Lanes = 32;
    constexpr size_t Chunks = runtime::TextBufferSize / Lanes;
    const __m256i carriageReturns = _mm256_set1_epi8(runtime::CarriageReturn);
    const __m256i endMarks = _mm256_set1_epi8(runtime::EndOfTextMark);
    const __m256i lineFeeds = _mm256_set1_epi8(runtime::LineFeed);
    __m256i chunks[Chunks];
    uint64_t stops[2] = {};
    __m256i anyHigh = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (size_t i = 0; i < Chunks; ++i) {
        const size_t at = i * Lanes;
        chunks[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(buffer + at));
        const __m256i hits = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(chunks[i], carriageReturns), _mm256_cmpeq_epi8(chunks[i], endMarks)),
            _mm256_cmpeq_epi8(chunks[i], lineFeeds));
        stops[at / WordBits] |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(hits))} << (at % WordBits);
        anyHigh = _mm256_or_si256(anyHigh, chunks[i]);
    }
    uint64_t high[2] = {};
    if (_mm256_movemask_epi8(anyHigh) != 0) {
#pragma GCC unroll 4
        for (size_t i = 0; i < Chunks; ++i) {
            const size_t at = i * Lanes;
            high[at / WordBits] |= uint64_t{static_cast<uint32_t>(_mm256_movemask_epi8(chunks[i]))} << (at % WordBits);
        }
    }
    marks.stops.words[0] = stops[0];
    marks.stops.words[1] = stops[1];
    marks.high.words[0] = high[0];
    marks.high.words[1] = high[1];
}

#endif

// The marks with the widest way the processor has.
void MarkWide(const char* buffer, BufferMarks& marks) {
#ifdef TQ_LINE_SCAN_AVX2
    static const bool avx2 = platform::ProcessorHasAvx2();
    if (avx2) return MarkAvx2(buffer, marks);
#endif
#ifdef TQ_LINE_SCAN_SSE2
    MarkSse2(buffer, marks);
#else
    marks = MarkBytes(buffer);
#endif
}

// Refills the used-up buffer and marks it; false when no byte came (the
// end of the file, or a failure, which is kept).
bool Refill(RawReader& reader) {
    runtime::TextFileRecord& file = *reader.file;
    if (reader.error != 0) return false;
    if (const uint16_t result = runtime::FillInputBuffer(file)) {
        reader.error = result;
        return false;
    }
    if (file.BufferPos >= file.BufferEnd) return false;
    MarkWide(file.BufferPtr, reader.marks);
    return true;
}

// Whether a byte is left to read, refilling the buffer when it is used up.
inline bool ByteLeft(RawReader& reader) {
    const runtime::TextFileRecord& file = *reader.file;
    if (reader.error != 0) return false;
    return file.BufferPos < file.BufferEnd || Refill(reader);
}

// The next byte without taking it, refilling the buffer when it is used up.
inline int Peek(RawReader& reader) {
    return ByteLeft(reader) ? static_cast<unsigned char>(reader.file->BufferPtr[reader.file->BufferPos]) : NoByte;
}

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

// The rest of a line that NextRawLine did not take whole: it runs on past
// the next buffer, holds an LF, its CR is a buffer's last byte, or a Ctrl-Z
// or the end of the file ends it. Its bytes are put together in the reader,
// a piece at a time, after those that `line` and `pieced` hold already.
bool NextPiecedLine(RawReader& reader, RawLine& line, std::string_view& text) {
    runtime::TextFileRecord& file = *reader.file;
    while (ByteLeft(reader)) {
        const char* bytes = file.BufferPtr;
        const size_t from = file.BufferPos;
        const size_t end = file.BufferEnd;
        // A mark past the end stands in stale bytes and counts as none.
        const size_t stop = std::min<size_t>(runtime::NextLineStop(reader.marks.stops, from), end);
        Keep(reader.pieced, bytes + from, stop - from);
        line.length += stop - from;
        line.highBytes = line.highBytes || HighBytesIn(reader.marks, from, stop);
        reader.offset += stop - from;
        file.BufferPos = static_cast<uint16_t>(stop);
        if (stop == end) continue;
        if (bytes[stop] == runtime::LineFeed) {
            Keep(reader.pieced, bytes + stop, 1);
            ++line.length;
            ++line.bareLineFeeds;
            Take(reader);
            continue;
        }
        if (bytes[stop] == runtime::EndOfTextMark) break;
        Take(reader);  // the CR
        line.endsWithCr = true;
        if (Peek(reader) == runtime::LineFeed) Take(reader);
        break;
    }
    text = reader.pieced.View();
    return reader.error == 0;
}

}  // namespace

BufferMarks MarkBuffer(const char* buffer) {
    BufferMarks marks;
    MarkWide(buffer, marks);
    return marks;
}

BufferMarks MarkBufferByByte(const char* buffer) { return MarkBytes(buffer); }

#ifdef TQ_LINE_SCAN_SSE2
BufferMarks MarkBufferSse2(const char* buffer) {
    BufferMarks marks;
    MarkSse2(buffer, marks);
    return marks;
}
#endif

#ifdef TQ_LINE_SCAN_AVX2
BufferMarks MarkBufferAvx2(const char* buffer) {
    BufferMarks marks;
    MarkAvx2(buffer, marks);
    return marks;
}
#endif

void StartRawReader(RawReader& reader, runtime::TextFileRecord& file) {
    reader = RawReader{};
    reader.file = &file;
    if (file.BufferPos < file.BufferEnd) MarkWide(file.BufferPtr, reader.marks);
}

bool NextRawLine(RawReader& reader, RawLine& line, std::string_view& text) {
    const int first = Peek(reader);
    if (first == NoByte || first == runtime::EndOfTextMark) return false;
    runtime::TextFileRecord& file = *reader.file;
    const char* bytes = file.BufferPtr;
    const size_t from = file.BufferPos;
    const size_t stop = runtime::NextLineStop(reader.marks.stops, from);
    // Mostly the line lies in the buffer with the byte after its CR, and is
    // handed on where it stands.
    if (stop + 1 < file.BufferEnd && bytes[stop] == runtime::CarriageReturn) {
        const size_t next = bytes[stop + 1] == runtime::LineFeed ? stop + 2 : stop + 1;
        line = RawLine{stop - from, 0, true, HighBytesIn(reader.marks, from, stop)};
        text = std::string_view(bytes + from, stop - from);
        reader.offset += next - from;
        file.BufferPos = static_cast<uint16_t>(next);
        return true;
    }
    line = RawLine{};
    reader.pieced.Clear();
    if (stop < runtime::TextBufferSize || file.BufferEnd != runtime::TextBufferSize) {
        return NextPiecedLine(reader, line, text);
    }
    // Else it runs on from a full buffer into the next. Mostly it ends there,
    // with the byte after its CR, and is handed on from a copy of both
    // buffers, which costs less than a copy of the line's own bytes.
    runtime::CopyWholeBuffer(reader.joined, bytes);
    line.length = runtime::TextBufferSize - from;
    line.highBytes = HighBytesIn(reader.marks, from, runtime::TextBufferSize);
    reader.offset += line.length;
    file.BufferPos = static_cast<uint16_t>(runtime::TextBufferSize);
    if (Refill(reader)) {
        const char* after = file.BufferPtr;
        const size_t end = runtime::NextLineStop(reader.marks.stops, 0);
        if (end + 1 < file.BufferEnd && after[end] == runtime::CarriageReturn) {
            runtime::CopyWholeBuffer(reader.joined + runtime::TextBufferSize, after);
            const size_t next = after[end + 1] == runtime::LineFeed ? end + 2 : end + 1;
            line.length += end;
            line.endsWithCr = true;
            line.highBytes = line.highBytes || HighBytesIn(reader.marks, 0, end);
            text = std::string_view(reader.joined + from, line.length);  // below 255 characters
            reader.offset += next;
            file.BufferPos = static_cast<uint16_t>(next);
            return true;
        }
    }
    Keep(reader.pieced, reader.joined + from, line.length);
    return NextPiecedLine(reader, line, text);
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
