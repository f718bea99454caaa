// The lines of a month file by the text layer's line rules, each with what
// the line reader hides: the line as it reads it (its first 255 characters)
// together with the line's full length, its line feeds and how it ended, and
// what stands behind the end of the text (the line reader stops at a
// Ctrl-Z). One record is read, a buffer at a time, so the file is read once.
//
// Each buffer the text layer fills is marked once, as bits: where a line's
// scan must stop (a CR, a Ctrl-Z or an LF) and where its high bytes stand.
// A line that lies in the buffer together with the byte after its CR, as
// most do, is then found with a single bit search and handed on where it
// stands, without a copy; one that runs on into the next buffer, and ends
// there, is handed on from a copy of both buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/capped_text.h"
#include "runtime/line_scan.h"
#include "runtime/text_file.h"

namespace toolkit {

/// One line as the line reader takes it: up to its CR (with an LF right
/// after it), up to a Ctrl-Z (left unread), or up to the end of the file.
struct RawLine {
    size_t length = 0;         ///< characters before its end, uncut
    size_t bareLineFeeds = 0;  ///< LFs among them (LFs not right after a CR)
    bool endsWithCr = false;   ///< else a Ctrl-Z or the end of the file ended it
    bool highBytes = false;    ///< a byte of 0x80 or above among them
};

/// What follows the end of the text.
struct RawTail {
    bool ctrlZ = false;     ///< the text ended at a Ctrl-Z, not at the end of the file
    size_t linesAfter = 0;  ///< lines with anything but Ctrl-Z in them behind that Ctrl-Z
};

/// The marks of the 128 bytes of a text buffer, whatever its fill: bit i of
/// word i / 64 stands for byte i.
struct BufferMarks {
    runtime::LineStops stops;  ///< the CRs, Ctrl-Zs and LFs
    runtime::LineStops high;   ///< the bytes of 0x80 or above
};

/// The marks of a buffer of 128 bytes, with the widest way the host has.
BufferMarks MarkBuffer(const char* buffer);

/// The same, a byte at a time (every host); the tests hold the wide ways to it.
BufferMarks MarkBufferByByte(const char* buffer);

#ifdef TQ_LINE_SCAN_SSE2
/// The same, sixteen bytes at a time (SSE2, every x86-64).
BufferMarks MarkBufferSse2(const char* buffer);
#endif

#ifdef TQ_LINE_SCAN_AVX2
/// The same, thirty-two bytes at a time (AVX2). Only where platform::ProcessorHasAvx2().
BufferMarks MarkBufferAvx2(const char* buffer);
#endif

/// Reads a record opened for input (bound to the shared-access driver, so
/// with a buffer of 128 bytes) a buffer at a time, the text layer refilling
/// the buffer.
struct RawReader {
    runtime::TextFileRecord* file = nullptr;
    uint64_t offset = 0;  ///< bytes taken so far
    uint16_t error = 0;   ///< the hook's failure, if one came
    BufferMarks marks{};  ///< of the bytes in the record's buffer
    /// A line that runs from a full buffer into the next: both buffers, one
    /// behind the other.
    char joined[2 * runtime::TextBufferSize] = {};
    core::Text pieced;  ///< any other line that does not lie whole in one buffer, as the line reader keeps it
};

/// Starts reading `file`, just opened for input.
void StartRawReader(RawReader& reader, runtime::TextFileRecord& file);

/// The next line into `text` (its first 255 characters, as the line reader
/// keeps them; it stands in the record's buffer or in the reader, until the
/// next read) and `line`, or false at the end of the text (no byte left, or
/// a Ctrl-Z next; `line` keeps the last line) or on a read failure (error
/// set).
bool NextRawLine(RawReader& reader, RawLine& line, std::string_view& text);

/// After NextRawLine gave false: reads what is left behind the end of the
/// text. `offset` stays at the end of the text (the Ctrl-Z or the file size).
RawTail ReadRawTail(RawReader& reader);

}  // namespace toolkit
