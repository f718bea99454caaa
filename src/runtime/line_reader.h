// Reading a text file's lines: the one line reader, for ReadLines (TQTODAY's
// events file) and NextLine (the companion programs), which also want to know
// what the line rules hide of a line (how long it was, its line feeds, its
// high bytes, how it ended).
//
// A line ends at a CR; an LF right after the CR goes with it, any other LF
// is an ordinary character. A line keeps at most 255 characters; the rest of
// it is skipped. A Ctrl-Z ends the text and stays unread. What the I/O hook
// fills (the record's buffer, or a view of a run of reads of it) is scanned
// once, a block of 128 bytes at a time (line_scan.h); a line that lies in
// the fill is handed on where it stands, one that runs on into the next fill
// is kept in the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/capped_text.h"
#include "runtime/line_scan.h"
#include "runtime/text_file.h"

namespace runtime {

/// What a line held, beyond the characters that are kept of it. Its bare
/// LFs, high bytes and NULs are told only when the reader was asked for them.
struct LineFacts {
    size_t length = 0;             ///< characters before its end, uncut
    size_t bareLineFeeds = 0;      ///< LFs among them (LFs not right after a CR)
    bool endsWithCr = false;       ///< else a Ctrl-Z or the end of the text ended it
    bool lineFeedAfterCr = false;  ///< the LF that went with its CR
    bool highBytes = false;        ///< a byte of 0x80 or above among its characters
    bool nulBytes = false;         ///< a NUL among its characters
    bool operator==(const LineFacts&) const = default;

    /// The bytes the line took from the file, its end included.
    size_t BytesTaken() const { return length + (endsWithCr ? 1 : 0) + (lineFeedAfterCr ? 1 : 0); }
};

/// No block of the fill marked yet.
inline constexpr size_t NoBlock = SIZE_MAX;

/// A text record read line after line. Between its calls nothing else reads
/// the record: the marks it keeps are those of a block of the current fill.
struct LineReader {
    TextFileRecord* file = nullptr;
    BufferMarks marks;
    Marking marking = Marking::LineEnds;
    size_t markedBlock = NoBlock;  ///< where the block that `marks` are of starts in the fill
    bool plain = false;            ///< whether they hold no bare LF, high byte or NUL (or were not asked for them)
    core::Text kept;               ///< a line that runs past its fill, as much as is kept of it
};

/// Which facts of its lines a reader gives: their length and how they
/// ended, or also their bare LFs and high bytes.
enum class LineFactsWanted : uint8_t { LengthAndEnd, All };

/// Starts reading a record (open for input, or not: the reads then fail).
void StartLineReader(LineReader& reader, TextFileRecord& file, LineFactsWanted wanted);

/// EndOfText on the reader's record.
bool ReaderAtEndOfText(LineReader& reader);

/// ReadLine on the reader's record: the line's kept characters in `text`
/// (they stand in the record's buffer or in the reader, until the next
/// read) and what it held in `facts`. Nothing while a result is pending.
void ReadNextLine(LineReader& reader, std::string_view& text, LineFacts& facts);

/// What NextLine found: a line, or how the reading ended (at the end of
/// the text, or with a result pending from the end test or from the read of
/// a line).
enum class LineStep : uint8_t { Line, TextEnded, EndTestFailed, LineReadFailed };

/// The end test, then the line when the text goes on: as EndOfText and
/// ReadLine. A failure is pending when it says so.
LineStep NextLine(LineReader& reader, std::string_view& text, LineFacts& facts);

/// What takes each line from ReadLines: the line's characters, which may
/// stand in the record's buffer. It must not use the record.
using LineTaker = void (*)(std::string_view line);

/// A line that lies whole in the fill, as TakeWholeLines hands it on.
struct WholeLine {
    std::string_view text;  ///< its kept characters, in the fill until the next read
    LineFacts facts;
};

/// Takes, from a local loop, the lines from the reader's place on that lie
/// whole in the fill (ended by a CR whose next byte is in the fill too, so
/// that whether an LF goes with it is known), at most `capacity` of them,
/// into `lines`; gives how many. They are the lines, facts and places of
/// NextLine's, which reads no byte for them; none are taken from a record
/// with a flush hook (NextLine calls it after each line) or while a result
/// is pending. It stops before any other line: one ended by a Ctrl-Z, or one
/// that runs to the fill's end, which NextLine then takes.
size_t TakeWholeLines(LineReader& reader, WholeLine* lines, size_t capacity);

/// Reads every line to the end of the text and hands each to `take`: the
/// loop of the end test and a line's read (NextLine), with the same lines,
/// hook calls (the flush hook after each line) and results. A pending result
/// stops it where that loop would stop, before the line is handed on. It
/// gives the step that ended it: never a Line.
LineStep ReadLines(TextFileRecord& file, LineTaker take);

/// Which lines ReadLines may pass over without handing them on: those of at
/// least column + key.size() characters whose characters from `column`
/// (counted from 0) on are not `key`. An empty key passes over none.
struct LineSieve {
    size_t column = 0;
    std::string_view key;
};

/// ReadLines, passing over lines that the sieve drops where that is quick:
/// a line that ends in a CR, with it and the byte after it in the same fill
/// as the line's start. Every other line is handed on, so `take` still makes
/// its own test. The lines that are handed on, the reads and the results are
/// those of ReadLines; only a record without a flush hook is sieved (a line
/// passed over makes no statement, so no hook call).
LineStep ReadLines(TextFileRecord& file, LineTaker take, const LineSieve& sieve);

}  // namespace runtime
