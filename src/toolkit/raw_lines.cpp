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

bool NextRawLine(RawReader& reader, RawLine& line) {
    line = RawLine{};
    int c = Peek(reader);
    if (c == NoByte || c == runtime::EndOfTextMark) return false;
    while ((c = Peek(reader)) != NoByte && c != runtime::EndOfTextMark) {
        Take(reader);
        if (c == runtime::CarriageReturn) {
            line.endsWithCr = true;
            if (Peek(reader) == runtime::LineFeed) Take(reader);
            break;
        }
        if (c == runtime::LineFeed) ++line.bareLineFeeds;
        ++line.length;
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
