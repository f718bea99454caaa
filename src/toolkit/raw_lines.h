// The lines of a month file by the text layer's line rules, each with what
// the line reader hides: the line as it reads it (its first 255 characters)
// together with the line's full length, its line feeds and how it ended, and
// what stands behind the end of the text (the line reader stops at a
// Ctrl-Z). One record is read, a buffer at a time, so the file is read once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/capped_text.h"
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

/// Reads a record opened for input a buffer at a time, the text layer
/// refilling the buffer.
struct RawReader {
    runtime::TextFileRecord* file = nullptr;
    uint64_t offset = 0;  ///< bytes taken so far
    uint16_t error = 0;   ///< the hook's failure, if one came
};

/// The next line into `text` (its first 255 characters, as the line reader
/// keeps them) and `line`, or false at the end of the text (no byte left, or
/// a Ctrl-Z next; `line` and `text` keep the last line) or on a read failure
/// (error set).
bool NextRawLine(RawReader& reader, RawLine& line, core::Text& text);

/// After NextRawLine gave false: reads what is left behind the end of the
/// text. `offset` stays at the end of the text (the Ctrl-Z or the file size).
RawTail ReadRawTail(RawReader& reader);

}  // namespace toolkit
