#include "runtime/line_reader.h"

#include <algorithm>
#include <cstring>

#include "runtime/io_result.h"

namespace runtime {
namespace {

bool ReadyForInput(const TextFileRecord& file) {
    if (IoPending()) return false;
    if (file.StreamMode != StreamInput) {
        SetIoResult(IoNotOpenForInput);
        return false;
    }
    return true;
}

// Refills the used-up buffer through the I/O hook. False when nothing more
// came: the end of the text, or a failure, which is now pending.
bool FillAgain(LineReader& reader) {
    TextFileRecord& file = *reader.file;
    reader.marked = false;
    if (const uint16_t result = FillInputBuffer(file)) {
        SetIoResult(result);
        return false;
    }
    return file.BufferPos < file.BufferEnd;
}

// Marks the buffer's current fill.
void MarkFill(LineReader& reader) {
    const TextFileRecord& file = *reader.file;
    if (file.BufferSize == MarkedBytes) {
        MarkBuffer(file.BufferPtr, file.BufferEnd, reader.marking, reader.marks);
    } else {
        MarkBufferByByte(file.BufferPtr, std::min<size_t>(file.BufferEnd, MarkedBytes), reader.marking, reader.marks);
    }
    const ByteMarks& feeds = reader.marks.bareLineFeeds;
    const ByteMarks& high = reader.marks.highBytes;
    reader.plain =
        reader.marking == Marking::LineEnds || (feeds.words[0] | feeds.words[1] | high.words[0] | high.words[1]) == 0;
    reader.marked = true;
}

// The marks of the buffer's current fill, made at the first look at it.
const BufferMarks& Marks(LineReader& reader) {
    if (!reader.marked) MarkFill(reader);
    return reader.marks;
}

// Adds to the facts what bytes [from, stop) of the buffer hold.
void AddFacts(const LineReader& reader, size_t from, size_t stop, LineFacts& facts) {
    facts.length += stop - from;
    if (reader.plain) return;  // no bare LF and no high byte in the whole buffer
    const ByteMarks span = MarksOfSpan(from, stop);
    facts.bareLineFeeds += MarksIn(reader.marks.bareLineFeeds, span);
    facts.highBytes = facts.highBytes || AnyMarkIn(reader.marks.highBytes, span);
}

// Copies a whole text buffer, sixteen bytes at a time. On the 1 GB events
// file of `make bench` this reads about 9% faster than one std::memcpy of
// the 128 bytes, and faster than a copy of only the line's own bytes.
void CopyBuffer(char* out, const char* buffer) {
    constexpr size_t Block = 16;
    static_assert(TextBufferSize % Block == 0);
    for (size_t at = 0; at < TextBufferSize; at += Block) std::memcpy(out + at, buffer + at, Block);
}

// A line's characters: those that stand in the buffer since its last fill
// (`held`), after those that earlier fills gave. A line that runs from a
// whole buffer into the next fill, and ends there, is put together from a
// copy of both buffers one behind the other (copies of a fixed size, and
// most lines that run on do so); any other is kept in the reader a piece at
// a time.
struct LineBytes {
    LineReader& reader;
    std::string_view held;
    bool joining = false;     // whether the line's start is in `reader.joined`
    size_t joinedFrom = 0;    // where it starts there
    size_t joinedLength = 0;  // its bytes there, from the earlier buffer
    bool keeping = false;     // whether the line so far is in `reader.kept`

    // Before a refill overwrites the buffer: what it holds of the line is kept.
    void KeepHeld() {
        const TextFileRecord& file = *reader.file;
        if (!joining && !keeping && file.BufferSize == TextBufferSize) {
            joining = true;
            joinedFrom = static_cast<size_t>(held.data() - file.BufferPtr);
            joinedLength = held.size();
            CopyBuffer(reader.joined, file.BufferPtr);
        } else {
            KeepJoined();
            reader.kept.Append(held);
        }
        held = {};
    }

    // The line's start moves from the joined buffers to the kept text.
    void KeepJoined() {
        if (!keeping) reader.kept.Assign(std::string_view(reader.joined + joinedFrom, joinedLength));
        joining = false;
        keeping = true;
    }

    std::string_view Text() {
        if (joining && !held.empty()) {
            // The second buffer goes right behind the first when the line's
            // part in the first ran to its end (it starts this one's).
            if (joinedFrom + joinedLength != TextBufferSize) KeepJoined();
        }
        if (keeping) {
            reader.kept.Append(held);
            return reader.kept.View();
        }
        if (!joining) return held;
        if (!held.empty()) CopyBuffer(reader.joined + TextBufferSize, reader.file->BufferPtr);
        return std::string_view(reader.joined + joinedFrom, joinedLength + held.size());
    }
};

// ReadLine's work, the flush hook aside, for a line that does not lie in
// the buffer together with the byte after its CR. False with a failure
// pending.
bool TakeRunningLine(LineReader& reader, std::string_view& text, LineFacts& facts) {
    TextFileRecord& file = *reader.file;
    LineBytes bytes{reader, {}};
    while (file.BufferPos < file.BufferEnd || FillAgain(reader)) {
        const BufferMarks& marks = Marks(reader);
        const size_t from = file.BufferPos;
        const size_t end = file.BufferEnd;
        // A mark at or past the end stands in bytes of an earlier fill.
        const size_t stop = std::min(NextMark(marks.lineEnds, from), end);
        AddFacts(reader, from, stop, facts);
        bytes.held = std::string_view(file.BufferPtr + from, stop - from);
        file.BufferPos = static_cast<uint16_t>(stop);
        if (stop == end) {
            bytes.KeepHeld();
            continue;
        }
        if (file.BufferPtr[stop] == EndOfTextMark) break;  // it stays unread
        ++file.BufferPos;                                  // the CR
        facts.endsWithCr = true;
        if (file.BufferPos == end) bytes.KeepHeld();
        if ((file.BufferPos < file.BufferEnd || FillAgain(reader)) && file.BufferPtr[file.BufferPos] == LineFeed) {
            ++file.BufferPos;
            facts.lineFeedAfterCr = true;
        }
        break;
    }
    text = bytes.Text();
    return !IoPending();
}

// ReadLine's work, the flush hook aside. Mostly the line lies in the buffer
// together with the byte after its CR, and is taken where it stands with one
// look at the marks. False with a failure pending.
bool TakeLine(LineReader& reader, std::string_view& text, LineFacts& facts) {
    TextFileRecord& file = *reader.file;
    if (file.BufferPos < file.BufferEnd) {
        const size_t from = file.BufferPos;
        const size_t stop = NextMark(Marks(reader).lineEnds, from);
        if (stop + 1 < file.BufferEnd && file.BufferPtr[stop] == CarriageReturn) {
            AddFacts(reader, from, stop, facts);
            facts.endsWithCr = true;
            facts.lineFeedAfterCr = file.BufferPtr[stop + 1] == LineFeed;
            file.BufferPos = static_cast<uint16_t>(stop + (facts.lineFeedAfterCr ? 2 : 1));
            text = std::string_view(file.BufferPtr + from, stop - from);
            return true;
        }
    }
    return TakeRunningLine(reader, text, facts);
}

}  // namespace

void StartLineReader(LineReader& reader, TextFileRecord& file, LineFactsWanted wanted) {
    reader.file = &file;
    reader.marking = wanted == LineFactsWanted::All ? Marking::All : Marking::LineEnds;
    reader.marked = false;
}

bool ReaderAtEndOfText(LineReader& reader) {
    TextFileRecord& file = *reader.file;
    if (!ReadyForInput(file)) return true;
    if (file.BufferPos >= file.BufferEnd && !FillAgain(reader)) return true;
    return file.BufferPtr[file.BufferPos] == EndOfTextMark;
}

void ReadNextLine(LineReader& reader, std::string_view& text, LineFacts& facts) {
    text = {};
    facts = LineFacts{};
    if (!ReadyForInput(*reader.file)) return;
    if (TakeLine(reader, text, facts)) EndTextStatement(*reader.file);
}

LineStep NextLine(LineReader& reader, std::string_view& text, LineFacts& facts) {
    if (ReaderAtEndOfText(reader)) return IoPending() ? LineStep::EndTestFailed : LineStep::TextEnded;
    // The record is ready for input: the end test said so.
    text = {};
    facts = LineFacts{};
    if (!TakeLine(reader, text, facts)) return LineStep::LineReadFailed;
    EndTextStatement(*reader.file);
    return IoPending() ? LineStep::LineReadFailed : LineStep::Line;
}

void ReadLine(TextFileRecord& file, core::Text& line) {
    LineReader reader;
    StartLineReader(reader, file, LineFactsWanted::LengthAndEnd);
    std::string_view text;
    LineFacts facts;
    ReadNextLine(reader, text, facts);
    line.Assign(text);
}

bool EndOfText(TextFileRecord& file) {
    LineReader reader;
    StartLineReader(reader, file, LineFactsWanted::LengthAndEnd);
    return ReaderAtEndOfText(reader);
}

LinesEnd ReadLines(TextFileRecord& file, LineTaker take) {
    LineReader reader;
    StartLineReader(reader, file, LineFactsWanted::LengthAndEnd);
    std::string_view text;
    LineFacts facts;
    while (true) {
        switch (NextLine(reader, text, facts)) {
            case LineStep::Line: take(text); break;
            case LineStep::TextEnded: return LinesEnd::TextEnded;
            case LineStep::EndTestFailed: return LinesEnd::EndTestFailed;
            case LineStep::LineReadFailed: return LinesEnd::LineReadFailed;
        }
    }
}

}  // namespace runtime
