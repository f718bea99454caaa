#include "platform/preview_date.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

constexpr std::string_view PreviewDateProblem =
    " must be a date in the form YYYY-MM-DD, from 1980-01-01 to 2099-12-31; it is ";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool TakeNumber(std::string_view text, size_t from, size_t length, unsigned& value) {
    value = 0;
    for (size_t i = from; i < from + length; ++i) {
        if (!IsDigit(text[i])) return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysIn(unsigned month, unsigned year) {
    constexpr unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Sunday 0 ... Saturday 6, for a date of the Gregorian calendar.
uint8_t DayOfWeek(unsigned year, unsigned month, unsigned day) {
    constexpr unsigned offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3) year -= 1;
    return static_cast<uint8_t>((year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7);
}

constexpr char HexDigits[] = "0123456789abcdef";
constexpr unsigned char FirstPrintable = 0x20;
constexpr unsigned char Delete = 0x7F;
constexpr char32_t Backslash = '\\';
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

bool ParsePreviewDate(std::string_view text, DosDate& date) {
    unsigned year, month, day;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    if (!TakeNumber(text, 0, 4, year) || !TakeNumber(text, 5, 2, month) || !TakeNumber(text, 8, 2, day)) return false;
    if (year < FirstDosYear || year > LastDosYear || month < 1 || month > 12) return false;
    if (day < 1 || day > DaysIn(month, year)) return false;
    date = DosDate{static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day),
                   DayOfWeek(year, month, day)};
    return true;
}

PreviewDate ReadPreviewDate() {
    PreviewDate preview{PreviewState::Unset, DosDate{}};
    const char* value = std::getenv(PreviewDateVariable);
    if (value == nullptr) return preview;
    preview.state = ParsePreviewDate(value, preview.date) ? PreviewState::Valid : PreviewState::Malformed;
    return preview;
}

void RefuseMalformedPreviewDate() {
    if (ReadPreviewDate().state != PreviewState::Malformed) return;
    const std::string line = std::string(PreviewDateVariable) + std::string(PreviewDateProblem) + "\"" +
                             EscapedForOneLine(std::getenv(PreviewDateVariable)) + "\"\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::exit(PreviewDateExitCode);
}

}  // namespace platform
