#include "runtime/line_reader.h"

#include <algorithm>
#include <bit>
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
    reader.markedBlock = NoBlock;
    if (const uint16_t result = FillInputBuffer(file)) {
        SetIoResult(result);
        return false;
    }
    return file.BufferPos < file.BufferEnd;
}

// A byte that no scan marks, for the rest of a short block.
constexpr char Unmarked = ' ';

// Marks the block of the fill that starts at byte `start`. The fill's short
// last block is marked from a copy of its bytes with unmarked ones after
// them, as nothing past the fill may be read.
void MarkBlock(LineReader& reader, size_t start) {
    const TextFileRecord& file = *reader.file;
    const char* block = file.BufferPtr + start;
    const size_t count = file.BufferEnd - start;
    char padded[MarkedBytes];
    if (count < MarkedBytes) {
        std::memset(padded, Unmarked, MarkedBytes);
        std::memcpy(padded, block, count);
        block = padded;
    }
    MarkBuffer(block, reader.marking, reader.marks);
    const ByteMarks& feeds = reader.marks.bareLineFeeds;
    const ByteMarks& high = reader.marks.highBytes;
    const ByteMarks& nuls = reader.marks.nulBytes;
    reader.plain = reader.marking == Marking::LineEnds || (feeds.words[0] | feeds.words[1] | high.words[0] |
                                                           high.words[1] | nuls.words[0] | nuls.words[1]) == 0;
    reader.markedBlock = start;
}

// Adds to the facts what bytes [from, stop) of the marked block hold.
void AddFacts(const LineReader& reader, size_t from, size_t stop, LineFacts& facts) {
    facts.length += stop - from;
    if (reader.plain) return;  // no bare LF, high byte or NUL in the whole block
    const ByteMarks span = MarksOfSpan(from, stop);
    facts.bareLineFeeds += MarksIn(reader.marks.bareLineFeeds, span);
    facts.highBytes = facts.highBytes || AnyMarkIn(reader.marks.highBytes, span);
    facts.nulBytes = facts.nulBytes || AnyMarkIn(reader.marks.nulBytes, span);
}

// The end of a line's characters from byte `from` of the fill on: its first
// CR or Ctrl-Z, or the fill's end. What the bytes before it hold is added to
// the facts. The fill is looked at a block of MarkedBytes at a time.
size_t ScanLine(LineReader& reader, size_t from, LineFacts& facts) {
    const size_t end = reader.file->BufferEnd;
    while (from < end) {
        const size_t start = from - from % MarkedBytes;
        if (reader.markedBlock != start) MarkBlock(reader, start);
        const size_t blockEnd = std::min(start + MarkedBytes, end);
        // A mark at or past the fill's end would stand in bytes of no fill.
        const size_t stop = std::min(start + NextMark(reader.marks.lineEnds, from - start), blockEnd);
        AddFacts(reader, from - start, stop - start, facts);
        if (stop < blockEnd) return stop;
        from = blockEnd;
    }
    return end;
}

// ReadLine's work, the flush hook aside: the line's characters up to its CR
// (and the LF right after it) or a Ctrl-Z. A line that lies in the fill is
// taken where it stands; one that runs on into the next fill is kept in the
// reader, as much as a line keeps. False with a failure pending.
bool TakeLine(LineReader& reader, std::string_view& text, LineFacts& facts) {
    TextFileRecord& file = *reader.file;
    std::string_view held;  // the line's bytes in the fill
    bool keeping = false;   // whether its start is kept in the reader
    // Before a refill overwrites the fill: what it holds of the line is kept.
    const auto keep = [&] {
        if (!keeping) reader.kept.Clear();
        reader.kept.Append(held);
        held = {};
        keeping = true;
    };
    while (file.BufferPos < file.BufferEnd || FillAgain(reader)) {
        const size_t from = file.BufferPos;
        const size_t end = file.BufferEnd;
        const size_t stop = ScanLine(reader, from, facts);
        held = std::string_view(file.BufferPtr + from, stop - from);
        file.BufferPos = static_cast<uint16_t>(stop);
        if (stop == end) {
            keep();
            continue;
        }
        if (file.BufferPtr[stop] == EndOfTextMark) break;  // it stays unread
        ++file.BufferPos;                                  // the CR
        facts.endsWithCr = true;
        if (file.BufferPos == end) keep();
        if ((file.BufferPos < file.BufferEnd || FillAgain(reader)) && file.BufferPtr[file.BufferPos] == LineFeed) {
            ++file.BufferPos;
            facts.lineFeedAfterCr = true;
        }
        break;
    }
    if (keeping) {
        reader.kept.Append(held);
        text = reader.kept.View();
    } else {
        text = held.substr(0, LineCapacity);
    }
    return !IoPending();
}

// Whether the sieve drops the line at `line` of the fill, which ends at
// `stop`: long enough, and its key differs from the sieve's. (Testing the
// key's last character before the whole key gained nothing measurable on the
// bench's 1 GB files: medians of 182 ms with it and 184 without, within the
// runs' spread of 20 ms.)
bool Dropped(const char* bytes, size_t line, size_t stop, const LineSieve& sieve) {
    return stop - line >= sieve.column + sieve.key.size() &&
           std::memcmp(bytes + line + sieve.column, sieve.key.data(), sieve.key.size()) != 0;
}

// Hands `atEnd` each line end marked in the block at `start` from byte
// `from` of the fill on, in order, while it says to go on: the block's marks
// walked a bit at a time, in one loop for both its words, so that the loop's
// end (which no branch foretells) comes once a block. False when `atEnd`
// stopped it. The line that follows an end starts after it (and after an LF
// that goes with it), so the marks after one are all at or past the next
// line.
template <typename AtEnd>
bool WalkLineEnds(const LineReader& reader, size_t start, size_t from, AtEnd&& atEnd) {
    constexpr size_t WordBits = 64;
    const ByteMarks ends = MarksOfSpan(from > start ? from - start : 0, MarkedBytes);
    uint64_t low = reader.marks.lineEnds.words[0] & ends.words[0];
    uint64_t high = reader.marks.lineEnds.words[1] & ends.words[1];
    while ((low | high) != 0) {
        // The low word's marks first; each step takes the lowest bit left.
        const bool inLow = low != 0;
        const size_t at =
            inLow ? static_cast<size_t>(std::countr_zero(low)) : WordBits + static_cast<size_t>(std::countr_zero(high));
        low = inLow ? low & (low - 1) : low;
        high = inLow ? high : high & (high - 1);
        if (!atEnd(start + at)) return false;
    }
    return true;
}

// Passes over the lines from BufferPos on that the sieve drops and that lie
// whole in the fill: ended by a CR, the byte after it in the fill too (so
// that whether an LF goes with it is known). Stops at the first other line:
// one to take, one ended by a Ctrl-Z, one that runs to the fill's end. True
// when it passed over any.
bool PassOverSievedLines(LineReader& reader, const LineSieve& sieve) {
    TextFileRecord& file = *reader.file;
    const char* bytes = file.BufferPtr;
    const size_t end = file.BufferEnd;
    const size_t first = file.BufferPos;
    size_t line = first;
    const auto passOver = [&](size_t stop) {
        if (stop + 1 >= end || bytes[stop] == EndOfTextMark || !Dropped(bytes, line, stop, sieve)) return false;
        line = stop + 1 + (bytes[stop + 1] == LineFeed ? 1 : 0);
        return true;
    };
    for (size_t start = line - line % MarkedBytes; start < end; start += MarkedBytes) {
        if (reader.markedBlock != start) MarkBlock(reader, start);
        if (!WalkLineEnds(reader, start, line, passOver)) break;
    }
    file.BufferPos = static_cast<uint16_t>(line);
    return line != first;
}

}  // namespace

size_t TakeWholeLines(LineReader& reader, WholeLine* lines, size_t capacity) {
    TextFileRecord& file = *reader.file;
    if (capacity == 0 || file.FlushHook != nullptr || IoPending() || file.StreamMode != StreamInput) return 0;
    const char* bytes = file.BufferPtr;
    const size_t end = file.BufferEnd;
    size_t line = file.BufferPos;
    size_t from = line;  // where the facts of the line at `line` go on from
    size_t count = 0;
    // The facts go straight to their place: a copy of them made right after
    // they were written would wait for its stores.
    lines[0].facts = LineFacts{};
    const auto take = [&](size_t start, size_t stop) {
        WholeLine& whole = lines[count];
        AddFacts(reader, from - start, stop - start, whole.facts);
        if (stop + 1 >= end || bytes[stop] == EndOfTextMark) return false;
        whole.facts.endsWithCr = true;
        whole.facts.lineFeedAfterCr = bytes[stop + 1] == LineFeed;
        whole.text = std::string_view(bytes + line, std::min(stop - line, LineCapacity));
        line = from = stop + 1 + (whole.facts.lineFeedAfterCr ? 1 : 0);
        if (++count == capacity) return false;
        lines[count].facts = LineFacts{};
        return true;
    };
    for (size_t start = line - line % MarkedBytes; start < end; start += MarkedBytes) {
        if (reader.markedBlock != start) MarkBlock(reader, start);
        if (!WalkLineEnds(reader, start, from, [&](size_t stop) { return take(start, stop); })) break;
        // The line goes on in the next block: the facts of this one's part.
        const size_t blockEnd = std::min(start + MarkedBytes, end);
        if (from < blockEnd) {
            AddFacts(reader, from - start, blockEnd - start, lines[count].facts);
            from = blockEnd;
        }
    }
    file.BufferPos = static_cast<uint16_t>(line);
    return count;
}

void StartLineReader(LineReader& reader, TextFileRecord& file, LineFactsWanted wanted) {
    reader.file = &file;
    reader.marking = wanted == LineFactsWanted::All ? Marking::All : Marking::LineEnds;
    reader.markedBlock = NoBlock;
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
    ReadNextLine(reader, text, facts);
    return IoPending() ? LineStep::LineReadFailed : LineStep::Line;
}

LineStep ReadLines(TextFileRecord& file, LineTaker take) {
    LineReader reader;
    StartLineReader(reader, file, LineFactsWanted::LengthAndEnd);
    std::string_view text;
    LineFacts facts;
    LineStep step;
    while ((step = NextLine(reader, text, facts)) == LineStep::Line) take(text);
    return step;
}

LineStep ReadLines(TextFileRecord& file, LineTaker take, const LineSieve& sieve) {
    if (file.FlushHook != nullptr || sieve.key.empty()) return ReadLines(file, take);
    LineReader reader;
    StartLineReader(reader, file, LineFactsWanted::LengthAndEnd);
    std::string_view text;
    LineFacts facts;
    while (true) {
        if (ReaderAtEndOfText(reader)) return IoPending() ? LineStep::EndTestFailed : LineStep::TextEnded;
        // Lines passed over: the end is tested again, as after a line read.
        if (PassOverSievedLines(reader, sieve)) continue;
        ReadNextLine(reader, text, facts);
        if (IoPending()) return LineStep::LineReadFailed;
        take(text);
    }
}

}  // namespace runtime
