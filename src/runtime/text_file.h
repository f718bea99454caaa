// The text-stream layer: one TextFileRecord per text file, all character work
// inside the record's buffer, and the device work through four hooks stored
// in the record (open, I/O, flush, close).
//
// Written lines end in CR LF; lines are read by line_reader.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/capped_text.h"

namespace runtime {

struct TextFileRecord;

/// A hook: takes the record, gives 0 or an error code.
using TextHook = uint16_t (*)(TextFileRecord&);

/// States of a record.
inline constexpr uint16_t StreamClosed = 0xD7B0;
inline constexpr uint16_t StreamInput = 0xD7B1;
inline constexpr uint16_t StreamOutput = 0xD7B2;
inline constexpr uint16_t StreamInOut = 0xD7B3;

inline constexpr size_t TextBufferSize = 128;
inline constexpr size_t TextFileNameSize = 80;
inline constexpr size_t UserAreaSize = 16;

inline constexpr char CarriageReturn = '\r';
inline constexpr char LineFeed = '\n';
inline constexpr char EndOfTextMark = 26;  ///< Ctrl-Z
/// The characters a line read keeps: a text's whole capacity.
inline constexpr size_t LineCapacity = core::MaxTextCapacity;

struct TextFileRecord {
    uint16_t DosHandle = 0xFFFF;
    uint16_t StreamMode = StreamClosed;
    uint16_t BufferSize = 0;
    uint16_t ReservedWord = 0;
    uint16_t BufferPos = 0;
    uint16_t BufferEnd = 0;
    /// The record's own Buffer; for input, the I/O hook may point it at the
    /// bytes it filled elsewhere (BufferEnd of them, as a view of a run of
    /// reads), which the text layer only reads.
    char* BufferPtr = nullptr;
    TextHook OpenHook = nullptr;
    TextHook IoHook = nullptr;
    TextHook FlushHook = nullptr;
    TextHook CloseHook = nullptr;
    uint8_t UserArea[UserAreaSize] = {};
    char FileName[TextFileNameSize] = {};
    char Buffer[TextBufferSize] = {};
};

/// Opens for reading, for writing (a new or emptied file), or for appending.
/// An open record is closed first; a record that is neither open nor closed
/// gives 102, one never bound to a driver 102 as well. A hook's failure
/// becomes the pending result and leaves the record closed.
void ResetText(TextFileRecord& file);
void RewriteText(TextFileRecord& file);
void AppendText(TextFileRecord& file);

/// Closes: an output record's buffer is written first (its failure becomes
/// the pending result), then the close hook runs. A record that is not open
/// gives 103. Runs whether or not a result is pending.
void CloseText(TextFileRecord& file);

/// For the readers of an input record's buffer: when the buffer is used up,
/// runs the I/O hook to refill it. Gives the hook's code (0 also when bytes
/// were left); the pending result is left alone, so the caller keeps its own
/// error.
uint16_t FillInputBuffer(TextFileRecord& file);

/// Ends a read or write statement: the flush hook runs, unless a result is
/// pending, and its code becomes the pending result.
void EndTextStatement(TextFileRecord& file);

/// Writes a text; writes CR LF. Nothing while a result is pending.
void WriteString(TextFileRecord& file, std::string_view text);
void WriteLineEnd(TextFileRecord& file);

}  // namespace runtime
