// The bytes of a month file as the line reader meets them: for each line its
// full length, its line feeds and how it ended, and what stands behind the
// end of the text. The line reader hands on only the first 255 characters of
// a line and stops at a Ctrl-Z; this reader follows the same line rules over
// a second record of the same file and reports what the first one hides.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/text_file.h"

namespace toolkit {

/// One line as the line reader takes it: up to its CR (with an LF right
/// after it), up to a Ctrl-Z (left unread), or up to the end of the file.
struct RawLine {
    size_t length = 0;         ///< characters before its end, uncut
    size_t bareLineFeeds = 0;  ///< LFs among them (LFs not right after a CR)
    bool endsWithCr = false;   ///< else a Ctrl-Z or the end of the file ended it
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

/// The next line, or false at the end of the text (no byte left, or a
/// Ctrl-Z next) or on a read failure (error set).
bool NextRawLine(RawReader& reader, RawLine& line);

/// After NextRawLine gave false: reads what is left behind the end of the
/// text. `offset` stays at the end of the text (the Ctrl-Z or the file size).
RawTail ReadRawTail(RawReader& reader);

}  // namespace toolkit
