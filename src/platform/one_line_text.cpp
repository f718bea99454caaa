#include "platform/one_line_text.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr char HexDigits[] = "0123456789abcdef";
constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;
constexpr char32_t Backslash = '\\';
constexpr char DosSeparator = '\\';
constexpr char32_t LastC1Control = 0x9F;

// The length of the valid UTF-8 sequence at the start of `text` and the
// character it stands for; 0 when it starts with no such sequence (a stray
// continuation byte, a cut or overlong sequence, a surrogate, a character
// beyond U+10FFFF).
size_t Utf8SequenceAt(std::string_view text, char32_t& character) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length;
    char32_t least;
    if (lead < 0x80) {
        character = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, least = 0x80, character = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, least = 0x800, character = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, character = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        character = (character << 6) | (byte(i) & 0x3F);
    }
    const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
    if (character < least || surrogate || character > 0x10FFFF) return 0;
    return length;
}

bool IsControl(char32_t character) {
    return character < FirstPrintable || (character >= Delete && character <= LastC1Control);
}

void AppendEscaped(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        out += "\\x";
        out += HexDigits[byte >> 4];
        out += HexDigits[byte & 0x0F];
    }
}

}  // namespace

std::string EscapedForOneLine(std::string_view value) {
    std::string out;
    while (!value.empty()) {
        char32_t character = 0;
        const size_t length = Utf8SequenceAt(value, character);
        const size_t taken = length == 0 ? 1 : length;
        // A backslash is escaped too, so that "\x1b" in the value cannot be
        // taken for an escaped ESC.
        if (length == 0 || IsControl(character) || character == Backslash) {
            AppendEscaped(out, value.substr(0, taken));
        } else {
            out += value.substr(0, taken);
        }
        value.remove_prefix(taken);
    }
    return out;
}

std::string EscapedDosNameForOneLine(std::string_view cp437) {
    // Each CP437 byte above 127 is a printable character of its own, which
    // the escape keeps and CP437 takes back; each part between the
    // separators is escaped on its own.
    std::string out;
    for (size_t start = 0;;) {
        const size_t separator = cp437.find(DosSeparator, start);
        out += Utf8ToCp437(EscapedForOneLine(Cp437ToUtf8(cp437.substr(start, separator - start))));
        if (separator == std::string_view::npos) return out;
        out += DosSeparator;
        start = separator + 1;
    }
}

}  // namespace platform
