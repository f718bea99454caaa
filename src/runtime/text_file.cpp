#include "runtime/text_file.h"

#include <cstring>

#include "runtime/io_result.h"
#include "runtime/line_scan.h"

namespace runtime {
namespace {

constexpr std::string_view LineEnd = "\r\n";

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

namespace {

// ReadLines as the loop it stands for, for buffers of any other size.
LinesEnd ReadLinesOneByOne(TextFileRecord& file, LineTaker take) {
    core::Text line;
    while (true) {
        if (EndOfText(file)) return IoPending() ? LinesEnd::EndTestFailed : LinesEnd::TextEnded;
        ReadLine(file, line);
        if (IoPending()) return LinesEnd::LineReadFailed;
        take(line.View());
    }
}

// Appends what still fits of the bytes to a line.
void AppendToLine(core::Text& line, const char* bytes, size_t count) {
    const size_t room = line.chars.size() - line.length;
    const size_t take = count < room ? count : room;
    std::memcpy(line.chars.data() + line.length, bytes, take);
    line.length = static_cast<uint8_t>(line.length + take);
}

// The buffer of a ReadLines and the stops found in it, found again at each
// refill that brings bytes.
struct StoppedBuffer {
    TextFileRecord& file;
    LineStops stops;

    explicit StoppedBuffer(TextFileRecord& record) : file(record), stops(FindLineStops(record.BufferPtr)) {}

    // Runs the I/O hook on the used-up buffer; gives its code.
    uint16_t Refill() {
        const uint16_t code = file.IoHook(file);
        if (code == 0 && file.BufferPos < file.BufferEnd) stops = FindLineStops(file.BufferPtr);
        return code;
    }
};

// ReadLine, from a byte in the buffer on, for a line that does not lie
// wholly in the buffer with the byte after its CR: it runs on into the next
// buffer, its CR is the buffer's last byte, or a Ctrl-Z ends it. Appends to
// what the line holds. Gives false with the failure pending when a refill
// fails.
bool ReadRunningLine(StoppedBuffer& in, core::Text& line) {
    TextFileRecord& file = in.file;
    while (true) {
        const size_t from = file.BufferPos;
        const size_t stop = NextLineStop(in.stops, from);
        if (stop >= file.BufferEnd) {
            AppendToLine(line, file.BufferPtr + from, file.BufferEnd - from);
            file.BufferPos = file.BufferEnd;
            if (const uint16_t code = in.Refill()) {
                SetIoResult(code);
                return false;
            }
            if (file.BufferPos >= file.BufferEnd) return true;  // the text ends without a CR
            continue;
        }
        AppendToLine(line, file.BufferPtr + from, stop - from);
        file.BufferPos = static_cast<uint16_t>(stop);
        if (file.BufferPtr[stop] == EndOfTextMark) return true;  // it stays unread
        // The CR, and an LF right after it.
        ++file.BufferPos;
        if (file.BufferPos >= file.BufferEnd) {
            if (const uint16_t code = in.Refill()) {
                SetIoResult(code);
                return false;
            }
            if (file.BufferPos >= file.BufferEnd) return true;
        }
        if (file.BufferPtr[file.BufferPos] == LineFeed) ++file.BufferPos;
        return true;
    }
}

// The lines that lie in the buffer with the byte after their CR, from its
// position on, read as ReadLine would read them and handed on where they
// stand. It stops before any other line: one that runs past the buffer's
// end (a stop past the end is in stale bytes and counts as none), whose CR
// is the buffer's last byte, or that a Ctrl-Z ends. Gives false when the
// flush hook's failure is pending.
bool TakeLinesInBuffer(StoppedBuffer& in, LineTaker take) {
    TextFileRecord& file = in.file;
    const char* buffer = file.BufferPtr;
    const size_t end = file.BufferEnd;
    size_t from = file.BufferPos;
    while (from < end) {
        const size_t stop = NextLineStop(in.stops, from);
        if (stop + 1 >= end || buffer[stop] != CarriageReturn) return true;
        const size_t next = buffer[stop + 1] == LineFeed ? stop + 2 : stop + 1;
        file.BufferPos = static_cast<uint16_t>(next);
        EndStatement(file);
        if (IoPending()) return false;
        take(std::string_view(buffer + from, stop - from));
        from = next;
    }
    return true;
}

}  // namespace

LinesEnd ReadLines(TextFileRecord& file, LineTaker take) {
    if (!ReadyForInput(file)) return LinesEnd::EndTestFailed;
    if (file.BufferSize != TextBufferSize) return ReadLinesOneByOne(file, take);
    StoppedBuffer in(file);
    core::Text line;
    char joined[2 * TextBufferSize];
    while (true) {
        if (!TakeLinesInBuffer(in, take)) return LinesEnd::LineReadFailed;
        // EndOfText.
        if (file.BufferPos >= file.BufferEnd) {
            if (const uint16_t code = in.Refill()) {
                SetIoResult(code);
                return LinesEnd::EndTestFailed;
            }
            if (file.BufferPos >= file.BufferEnd) return LinesEnd::TextEnded;
            continue;
        }
        const char* buffer = file.BufferPtr;
        const size_t from = file.BufferPos;
        if (buffer[from] == EndOfTextMark) return LinesEnd::TextEnded;
        // ReadLine, for a line that does not lie in the buffer with the byte
        // after its CR.
        const size_t stop = NextLineStop(in.stops, from);
        std::string_view text;
        if (stop >= TextBufferSize && file.BufferEnd == TextBufferSize) {
            // The line runs on from a full buffer into the next. Both
            // buffers are copied whole, one behind the other, which costs
            // less than copying the line's own bytes, however many they are.
            CopyWholeBuffer(joined, buffer);
            file.BufferPos = file.BufferEnd;
            if (const uint16_t code = in.Refill()) {
                SetIoResult(code);
                return LinesEnd::LineReadFailed;
            }
            const size_t end = file.BufferEnd;
            const size_t next = end > 0 ? NextLineStop(in.stops, 0) : TextBufferSize;
            if (next + 1 < end && file.BufferPtr[next] == CarriageReturn) {
                CopyWholeBuffer(joined + TextBufferSize, file.BufferPtr);
                file.BufferPos = static_cast<uint16_t>(file.BufferPtr[next + 1] == LineFeed ? next + 2 : next + 1);
                text = std::string_view(joined + from, TextBufferSize - from + next);
            } else {
                // It runs on further, or ends with the text, at a Ctrl-Z or
                // at the next buffer's last byte.
                line.Clear();
                AppendToLine(line, joined + from, TextBufferSize - from);
                if (file.BufferPos < end && !ReadRunningLine(in, line)) return LinesEnd::LineReadFailed;
                text = line.View();
            }
        } else {
            line.Clear();
            if (!ReadRunningLine(in, line)) return LinesEnd::LineReadFailed;
            text = line.View();
        }
        EndStatement(file);
        if (IoPending()) return LinesEnd::LineReadFailed;
        take(text);
    }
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
