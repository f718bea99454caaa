#include "runtime/text_file.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "runtime/io_result.h"

namespace runtime {
namespace {

constexpr std::string_view LineEnd = "\r\n";

// Appends to the line what still fits of the bytes.
void AppendToLine(core::Text& line, const char* bytes, size_t count) {
    const size_t room = line.chars.size() - line.length;
    const size_t take = count < room ? count : room;
    std::memcpy(line.chars.data() + line.length, bytes, take);
    line.length = static_cast<uint8_t>(line.length + take);
}

// Takes into the line the bytes of buffer[from, end) that come before the
// first CR or Ctrl-Z (all of them when there is none), and gives where it
// stopped: at that CR or Ctrl-Z, or at end.
size_t TakeLineBytes(const char* buffer, size_t from, size_t end, core::Text& line) {
#if defined(__SSE2__) || defined(_M_X64)
    // With the vector instructions that every x86-64 has: sixteen bytes at a
    // time, each chunk looked at is stored whole in the line (what lies past
    // the line's length does not count), when the whole rest of the buffer
    // would fit. The last bytes of the buffer are looked at in the sixteen
    // that end it, so that no load reaches past the buffer.
    constexpr size_t Lanes = 16;
    if (end >= Lanes && end - from <= line.chars.size() - line.length) {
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
    size_t stop = from;
    while (stop < end && buffer[stop] != CarriageReturn && buffer[stop] != EndOfTextMark) ++stop;
    AppendToLine(line, buffer + from, stop - from);
    return stop;
}

// The layer calls the flush hook after every read or write statement.
void EndStatement(TextFileRecord& file) {
    if (file.FlushHook != nullptr && !IoPending()) SetIoResult(file.FlushHook(file));
}

void OpenText(TextFileRecord& file, uint16_t mode) {
    if (file.StreamMode == StreamInput || file.StreamMode == StreamOutput) {
        CloseText(file);
    } else if (file.StreamMode != StreamClosed || file.OpenHook == nullptr) {
        SetIoResult(IoFileNotAssigned);
        return;
    }
    file.StreamMode = mode;
    file.BufferPos = 0;
    file.BufferEnd = 0;
    if (const uint16_t result = file.OpenHook(file)) {
        SetIoResult(result);
        file.StreamMode = StreamClosed;
    }
}

// Refills an input buffer that is used up. Returns false when nothing more
// came (the end of the text, or a failure that is now pending).
bool Refill(TextFileRecord& file) {
    if (file.BufferPos < file.BufferEnd) return true;
    if (const uint16_t result = FillInputBuffer(file)) {
        SetIoResult(result);
        return false;
    }
    return file.BufferPos < file.BufferEnd;
}

bool ReadyForInput(TextFileRecord& file) {
    if (IoPending()) return false;
    if (file.StreamMode != StreamInput) {
        SetIoResult(IoNotOpenForInput);
        return false;
    }
    return true;
}

}  // namespace

void ResetText(TextFileRecord& file) { OpenText(file, StreamInput); }
void RewriteText(TextFileRecord& file) { OpenText(file, StreamOutput); }
void AppendText(TextFileRecord& file) { OpenText(file, StreamInOut); }

void CloseText(TextFileRecord& file) {
    if (file.StreamMode != StreamInput && file.StreamMode != StreamOutput) {
        SetIoResult(IoFileNotOpen);
        return;
    }
    if (file.StreamMode == StreamOutput) SetIoResult(file.IoHook(file));
    const uint16_t closed = file.CloseHook(file);
    if (!IoPending()) SetIoResult(closed);
    file.StreamMode = StreamClosed;
}

void ReadLine(TextFileRecord& file, core::Text& line) {
    line.Clear();
    if (!ReadyForInput(file)) return;
    // Take characters up to the CR (or the Ctrl-Z, which stays unread),
    // a buffer at a time.
    while (Refill(file)) {
        const size_t stop = TakeLineBytes(file.BufferPtr, file.BufferPos, file.BufferEnd, line);
        file.BufferPos = static_cast<uint16_t>(stop);
        if (stop == file.BufferEnd) continue;
        if (file.BufferPtr[stop] == EndOfTextMark) break;
        ++file.BufferPos;  // the CR
        if (Refill(file) && file.BufferPtr[file.BufferPos] == LineFeed) ++file.BufferPos;
        break;
    }
    EndStatement(file);
}

bool EndOfText(TextFileRecord& file) {
    if (!ReadyForInput(file)) return true;
    if (!Refill(file)) return true;
    return file.BufferPtr[file.BufferPos] == EndOfTextMark;
}

uint16_t FillInputBuffer(TextFileRecord& file) { return file.BufferPos < file.BufferEnd ? 0 : file.IoHook(file); }

void WriteString(TextFileRecord& file, std::string_view text) {
    if (IoPending()) return;
    if (file.StreamMode != StreamOutput) {
        SetIoResult(IoNotOpenForOutput);
        return;
    }
    while (!text.empty()) {
        const size_t room = file.BufferSize - file.BufferPos;
        const size_t take = text.size() < room ? text.size() : room;
        std::memcpy(file.BufferPtr + file.BufferPos, text.data(), take);
        file.BufferPos = static_cast<uint16_t>(file.BufferPos + take);
        text.remove_prefix(take);
        if (file.BufferPos == file.BufferSize) {
            SetIoResult(file.IoHook(file));
            if (IoPending()) return;
        }
    }
    EndStatement(file);
}

void WriteLineEnd(TextFileRecord& file) { WriteString(file, LineEnd); }

}  // namespace runtime
