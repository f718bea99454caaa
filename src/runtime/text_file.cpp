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
