// The line rules of the text layer written the plainest way, over a whole
// text at once, and random texts to hold the line reader to them; and the
// statements a program of the DOS days read a text with, a line at a time,
// over the line reader: the loop that ReadLines stands for.
#pragma once

#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/capped_text.h"
#include "runtime/line_reader.h"

namespace reference {

using runtime::CarriageReturn;
using runtime::EndOfTextMark;
using runtime::LineCapacity;
using runtime::LineFacts;
using runtime::LineFeed;

// One line as the line rules make it, with what it held.
struct ExpectedLine {
    std::string kept;
    LineFacts facts;
    bool operator==(const ExpectedLine&) const = default;
};

inline void PrintTo(const ExpectedLine& line, std::ostream* os) {
    *os << line.kept.size() << " kept of " << line.facts.length << ", " << line.facts.bareLineFeeds << " LFs"
        << (line.facts.endsWithCr ? ", CR" : "") << (line.facts.lineFeedAfterCr ? " LF" : "")
        << (line.facts.highBytes ? ", high bytes" : "") << (line.facts.nulBytes ? ", NULs" : "");
}

struct ExpectedText {
    std::vector<ExpectedLine> lines;
    size_t textEnd = 0;  // where reading stops: at the Ctrl-Z, or the end
};

// The line rules, the plainest way: the whole text at once, a byte at a time.
inline ExpectedText ReferenceLines(const std::string& bytes) {
    ExpectedText text;
    size_t at = 0;
    while (at < bytes.size() && bytes[at] != EndOfTextMark) {
        ExpectedLine line;
        while (at < bytes.size() && bytes[at] != CarriageReturn && bytes[at] != EndOfTextMark) {
            const char c = bytes[at++];
            if (line.kept.size() < LineCapacity) line.kept += c;
            ++line.facts.length;
            if (c == LineFeed) ++line.facts.bareLineFeeds;
            if (static_cast<unsigned char>(c) >= 0x80) line.facts.highBytes = true;
            if (c == '\0') line.facts.nulBytes = true;
        }
        if (at < bytes.size() && bytes[at] == CarriageReturn) {
            ++at;
            line.facts.endsWithCr = true;
            if (at < bytes.size() && bytes[at] == LineFeed) {
                ++at;
                line.facts.lineFeedAfterCr = true;
            }
        }
        text.lines.push_back(line);
    }
    text.textEnd = at;
    return text;
}

// Reads the next line into `line`. Does nothing while a result is pending.
inline void ReadLine(runtime::TextFileRecord& file, core::Text& line) {
    runtime::LineReader reader;
    runtime::StartLineReader(reader, file, runtime::LineFactsWanted::LengthAndEnd);
    std::string_view text;
    LineFacts facts;
    runtime::ReadNextLine(reader, text, facts);
    line.Assign(text);
}

// Whether the text has ended: no byte left, or the next byte is a Ctrl-Z.
// True while a result is pending.
inline bool EndOfText(runtime::TextFileRecord& file) {
    runtime::LineReader reader;
    runtime::StartLineReader(reader, file, runtime::LineFactsWanted::LengthAndEnd);
    return runtime::ReaderAtEndOfText(reader);
}

// A byte of a line, CR and Ctrl-Z aside: LFs, NULs, high bytes and text.
inline char LineByte(std::mt19937& random) {
    switch (random() % 8) {
        case 0: return LineFeed;
        case 1: return '\0';
        case 2: return static_cast<char>(0x80 + random() % 128);
        case 3: {
            const char c = static_cast<char>(random() % 256);
            return c == CarriageReturn || c == EndOfTextMark ? 'c' : c;
        }
        default: return static_cast<char>('a' + random() % 26);
    }
}

// Lines of 0 to 200,000 bytes with every byte value, ended by CR LF, CR,
// CR LF LF or nothing; now and then a stretch of any bytes at all, CRs and
// Ctrl-Zs among them, and now and then a Ctrl-Z with more text behind it.
inline std::string RandomText(std::mt19937& random) {
    std::string text;
    const size_t lines = random() % 40;
    for (size_t n = 0; n < lines; ++n) {
        const unsigned size = random() % 100;
        const size_t length = size < 70   ? random() % 100
                              : size < 90 ? 100 + random() % 300
                              : size < 98 ? 400 + random() % 5000
                                          : random() % 200001;
        if (random() % 12 == 0) {
            for (size_t i = 0; i < length % 300; ++i) text += static_cast<char>(random() % 256);
        } else {
            for (size_t i = 0; i < length; ++i) text += LineByte(random);
        }
        const unsigned end = random() % 10;
        text += end < 6 ? "\r\n" : end < 8 ? "\r" : end < 9 ? "\r\n\n" : "";
        if (random() % 60 == 0) text += EndOfTextMark;
    }
    return text;
}

}  // namespace reference
