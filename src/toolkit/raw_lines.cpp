#include "toolkit/raw_lines.h"

namespace toolkit {
namespace {

constexpr int NoByte = -1;

// The next byte without taking it, refilling the buffer when it is used up.
int Peek(RawReader& reader) {
    runtime::TextFileRecord& file = *reader.file;
    if (reader.error != 0) return NoByte;
    if (const uint16_t result = runtime::FillInputBuffer(file)) {
        reader.error = result;
        return NoByte;
    }
    if (file.BufferPos == file.BufferEnd) return NoByte;
    return static_cast<unsigned char>(file.BufferPtr[file.BufferPos]);
}

void Take(RawReader& reader) {
    ++reader.file->BufferPos;
    ++reader.offset;
}

}  // namespace

bool NextRawLine(RawReader& reader, RawLine& line, core::Text& text) {
    const int first = Peek(reader);
    if (first == NoByte || first == runtime::EndOfTextMark) return false;
    line = RawLine{};
    text.Clear();
    runtime::TextFileRecord& file = *reader.file;
    // The bytes up to the CR or the Ctrl-Z, a buffer at a time.
    while (Peek(reader) != NoByte) {
        const char* bytes = file.BufferPtr;
        const size_t from = file.BufferPos;
        size_t stop = from;
        while (stop < file.BufferEnd && bytes[stop] != runtime::CarriageReturn &&
               bytes[stop] != runtime::EndOfTextMark) {
            if (bytes[stop] == runtime::LineFeed) ++line.bareLineFeeds;
            ++stop;
        }
        text.Append(std::string_view(bytes + from, stop - from));
        line.length += stop - from;
        reader.offset += stop - from;
        file.BufferPos = static_cast<uint16_t>(stop);
        if (stop == file.BufferEnd) continue;
        if (bytes[stop] == runtime::EndOfTextMark) break;
        Take(reader);  // the CR
        line.endsWithCr = true;
        if (Peek(reader) == runtime::LineFeed) Take(reader);
        break;
    }
    return reader.error == 0;
}

RawTail ReadRawTail(RawReader& reader) {
    RawTail tail;
    if (Peek(reader) != runtime::EndOfTextMark) return tail;
    tail.ctrlZ = true;
    // Lines behind the Ctrl-Z as an editor shows them: split at CR and at LF,
    // counted when they hold anything but Ctrl-Z.
    bool contentInLine = false;
    runtime::TextFileRecord& file = *reader.file;
    int c;
    while ((c = Peek(reader)) != NoByte) {
        ++file.BufferPos;  // the offset stays at the end of the text
        if (c == runtime::CarriageReturn || c == runtime::LineFeed) {
            if (contentInLine) ++tail.linesAfter;
            contentInLine = false;
        } else if (c != runtime::EndOfTextMark) {
            contentInLine = true;
        }
    }
    if (contentInLine) ++tail.linesAfter;
    return tail;
}

}  // namespace toolkit
