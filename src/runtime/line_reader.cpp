#include "runtime/line_reader.h"

#include <algorithm>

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

// Refills a used-up buffer through the I/O hook. False when nothing more
// came: the end of the text, or a failure, which is now pending.
bool Refill(LineReader& reader) {
    TextFileRecord& file = *reader.file;
    if (file.BufferPos < file.BufferEnd) return true;
    reader.marked = false;
    if (const uint16_t result = FillInputBuffer(file)) {
        SetIoResult(result);
        return false;
    }
    return file.BufferPos < file.BufferEnd;
}

// The marks of the buffer's current fill, made at the first look at it.
const BufferMarks& Marks(LineReader& reader) {
    if (!reader.marked) {
        const TextFileRecord& file = *reader.file;
        reader.marks = MarkBuffer(file.BufferPtr, std::min<size_t>(file.BufferEnd, MarkedBytes));
        reader.marked = true;
    }
    return reader.marks;
}

// A line's characters: those that stand in the buffer since its last fill
// (`held`), after those that earlier fills gave, kept in the reader.
struct LineBytes {
    LineReader& reader;
    std::string_view held;
    bool keeping = false;  // whether part of the line is kept in the reader

    // Before a refill overwrites the buffer: what it holds of the line is kept.
    void KeepHeld() {
        reader.kept.Append(held);
        held = {};
        keeping = true;
    }

    std::string_view Text() {
        if (!keeping) return held;
        KeepHeld();
        return reader.kept.View();
    }
};

// ReadLine's work, the flush hook aside. False with a failure pending.
bool TakeLine(LineReader& reader, std::string_view& text, LineFacts& facts) {
    TextFileRecord& file = *reader.file;
    reader.kept.Clear();
    LineBytes bytes{reader, {}};
    while (Refill(reader)) {
        const BufferMarks& marks = Marks(reader);
        const size_t from = file.BufferPos;
        const size_t end = file.BufferEnd;
        // A mark at or past the end stands in bytes of an earlier fill.
        const size_t stop = std::min(NextMark(marks.lineEnds, from), end);
        facts.length += stop - from;
        facts.bareLineFeeds += MarksBetween(marks.lineFeeds, from, stop);
        facts.highBytes = facts.highBytes || AnyMarkBetween(marks.highBytes, from, stop);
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
        if (Refill(reader) && file.BufferPtr[file.BufferPos] == LineFeed) {
            ++file.BufferPos;
            facts.lineFeedAfterCr = true;
        }
        break;
    }
    text = bytes.Text();
    return !IoPending();
}

}  // namespace

void StartLineReader(LineReader& reader, TextFileRecord& file) {
    reader.file = &file;
    reader.marked = false;
    reader.kept.Clear();
}

bool ReaderAtEndOfText(LineReader& reader) {
    if (!ReadyForInput(*reader.file)) return true;
    if (!Refill(reader)) return true;
    return reader.file->BufferPtr[reader.file->BufferPos] == EndOfTextMark;
}

void ReadNextLine(LineReader& reader, std::string_view& text, LineFacts& facts) {
    text = {};
    facts = LineFacts{};
    if (!ReadyForInput(*reader.file)) return;
    if (TakeLine(reader, text, facts)) EndTextStatement(*reader.file);
}

LineStep NextLine(LineReader& reader, std::string_view& text, LineFacts& facts) {
    if (ReaderAtEndOfText(reader)) return IoPending() ? LineStep::EndTestFailed : LineStep::TextEnded;
    ReadNextLine(reader, text, facts);
    return IoPending() ? LineStep::LineReadFailed : LineStep::Line;
}

void ReadLine(TextFileRecord& file, core::Text& line) {
    LineReader reader;
    StartLineReader(reader, file);
    std::string_view text;
    LineFacts facts;
    ReadNextLine(reader, text, facts);
    line.Assign(text);
}

bool EndOfText(TextFileRecord& file) {
    LineReader reader;
    StartLineReader(reader, file);
    return ReaderAtEndOfText(reader);
}

LinesEnd ReadLines(TextFileRecord& file, LineTaker take) {
    LineReader reader;
    StartLineReader(reader, file);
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
