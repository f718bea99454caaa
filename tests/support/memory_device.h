// A text device in memory behind a record's four hooks, for the tests of the
// text layer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/text_file.h"

namespace runtime {

// A device in memory behind the four hooks: reads hand on `source` at most
// `chunk` bytes at a time (or, when `chunks` is not empty, as many as it
// gives for each read in turn, over and over), writes collect into `written`, and every hook call
// is logged in order. Each hook gives the result the test set for it.
struct MemoryDevice {
    std::string source;
    size_t readPos = 0;
    size_t chunk = TextBufferSize;
    std::vector<size_t> chunks;
    // Whether reads hand on views of `source` of any size, as a run of reads
    // does, rather than copies into the record's buffer.
    bool views = false;
    std::string written;
    std::vector<uint16_t> writeCounts;
    std::vector<std::string> log;
    uint16_t openResult = 0;
    uint16_t readResult = 0;
    uint16_t writeResult = 0;
    uint16_t flushResult = 0;
    uint16_t modeAtOpen = 0;
    uint16_t posAtOpen = 0xFFFF;
    uint16_t endAtOpen = 0xFFFF;
    // The read and the flush (counted from 1 after the open) that fail with
    // faultCode; 0 for none.
    size_t failingRead = 0;
    size_t failingFlush = 0;
    size_t reads = 0;
    size_t flushes = 0;
};

inline constexpr uint16_t FaultCode = 161;

inline MemoryDevice Device;

inline uint16_t MemoryRead(TextFileRecord& file) {
    Device.log.push_back("read");
    file.BufferPos = 0;
    file.BufferEnd = 0;
    if (Device.readResult != 0) return Device.readResult;
    if (++Device.reads == Device.failingRead) return FaultCode;
    const size_t want = Device.chunks.empty() ? Device.chunk : Device.chunks[(Device.reads - 1) % Device.chunks.size()];
    const size_t room = Device.views ? size_t{UINT16_MAX} : size_t{file.BufferSize};
    const size_t n = std::min({want, room, Device.source.size() - Device.readPos});
    if (Device.views) {
        file.BufferPtr = Device.source.data() + Device.readPos;
    } else {
        std::memcpy(file.BufferPtr, Device.source.data() + Device.readPos, n);
    }
    Device.readPos += n;
    file.BufferEnd = static_cast<uint16_t>(n);
    return 0;
}

inline uint16_t MemoryWrite(TextFileRecord& file) {
    Device.log.push_back("write");
    Device.writeCounts.push_back(file.BufferPos);
    Device.written.append(file.BufferPtr, file.BufferPos);
    file.BufferPos = 0;
    file.BufferEnd = 0;
    return Device.writeResult;
}

inline uint16_t MemoryFlush(TextFileRecord&) {
    Device.log.push_back("flush");
    if (++Device.flushes == Device.failingFlush) return FaultCode;
    return Device.flushResult;
}

inline uint16_t MemoryClose(TextFileRecord&) {
    Device.log.push_back("close");
    return 0;
}

inline uint16_t MemoryOpen(TextFileRecord& file) {
    Device.log.push_back("open");
    Device.modeAtOpen = file.StreamMode;
    Device.posAtOpen = file.BufferPos;
    Device.endAtOpen = file.BufferEnd;
    file.IoHook = file.StreamMode == StreamInput ? &MemoryRead : &MemoryWrite;
    file.FlushHook = &MemoryFlush;
    file.CloseHook = &MemoryClose;
    if (file.StreamMode == StreamInOut) file.StreamMode = StreamOutput;
    return Device.openResult;
}

// A new device holding `bytes`, read `chunks` bytes at a time (as views when
// `views`), and `file` opened on it for reading: the reader tests' start.
// The open's result is the record's IoResult.
inline void ResetOnMemoryDevice(TextFileRecord& file, const std::string& bytes, const std::vector<size_t>& chunks,
                                bool views) {
    Device = MemoryDevice{};
    Device.source = bytes;
    Device.chunks = chunks;
    Device.views = views;
    file = TextFileRecord{};
    file.BufferSize = TextBufferSize;
    file.BufferPtr = file.Buffer;
    file.OpenHook = &MemoryOpen;
    ResetText(file);
}

}  // namespace runtime
