/*
 * Moves text between callers and a record's buffer, leaving device work to the record's hooks. A
 * driver binds the record by setting OpenHook; the open hook then finds the requested direction in
 * StreamMode. Hook codes become the pending result, except in the refill, which returns its code.
 */
#include "runtime/text_file.h"

#include <cstring>

#include "runtime/io_result.h"

namespace runtime {
namespace {

constexpr std::string_view LineEnd = "\r\n";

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
    // The hook may change StreamMode: the shared driver turns StreamInOut into StreamOutput, the
    // state that writing and closing accept.
    if (const uint16_t result = file.OpenHook(file)) {
        SetIoResult(result);
        file.StreamMode = StreamClosed;
    }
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
    // The close hook has run by now in any case, but its code must not replace an earlier write
    // error.
    if (!IoPending()) SetIoResult(closed);
    file.StreamMode = StreamClosed;
}

// A result of 0 does not promise bytes: at the end of the file the hook can succeed with BufferEnd
// 0.
uint16_t FillInputBuffer(TextFileRecord& file) { return file.BufferPos < file.BufferEnd ? 0 : file.IoHook(file); }

// The layer calls the flush hook after every read or write statement.
void EndTextStatement(TextFileRecord& file) {
    if (file.FlushHook != nullptr && !IoPending()) SetIoResult(file.FlushHook(file));
}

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
        // Written as soon as it is full, so the next pass has room; this relies on the hook
        // setting BufferPos back to 0. With an empty 128-byte buffer, 300 characters go as 128,
        // 128 and 44, and the last 44 stay buffered.
        if (file.BufferPos == file.BufferSize) {
            SetIoResult(file.IoHook(file));
            if (IoPending()) return;
        }
    }
    EndTextStatement(file);
}

void WriteLineEnd(TextFileRecord& file) { WriteString(file, LineEnd); }

}  // namespace runtime
