#include "platform/terminal_codes.h"

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr char Escape = 0x1B;
constexpr uint8_t EscapeCode = 27;
constexpr uint8_t EnterCode = 13;
constexpr uint8_t BackspaceCode = 8;
constexpr uint8_t DeleteByte = 127;
constexpr uint8_t CtrlAtScan = 3;  // DOS gives Ctrl-@ as 0 and scan code 3
constexpr uint8_t Unknown = '?';
// A control sequence longer than this is no key; it is dropped.
constexpr size_t MaxSequence = 16;

KeyDecode Plain(int used, uint8_t code) {
    KeyDecode d;
    d.status = KeyDecode::Key;
    d.used = used;
    d.count = 1;
    d.codes[0] = code;
    return d;
}

KeyDecode Extended(int used, uint8_t scan) {
    KeyDecode d = Plain(used, 0);
    d.count = 2;
    d.codes[1] = scan;
    return d;
}

KeyDecode Ignored(int used) {
    KeyDecode d;
    d.status = KeyDecode::Ignore;
    d.used = used;
    return d;
}

// What a sequence cut short reads as: the ESC alone while more may come,
// the Esc key once nothing more came.
KeyDecode Incomplete(bool timedOut) { return timedOut ? Plain(1, EscapeCode) : KeyDecode{}; }

// The key a final byte names whatever the parameters (modifiers such as
// ESC [ 1 ; 5 A for Ctrl-Up are taken as the plain key); 0 for none.
uint8_t ScanForLetter(char final) {
    switch (final) {
        case 'A': return ScanUp;
        case 'B': return ScanDown;
        case 'C': return ScanRight;
        case 'D': return ScanLeft;
        case 'H': return ScanHome;
        case 'F': return ScanEnd;
        case 'P': return ScanF1;
        case 'Q': return ScanF1 + 1;
        case 'R': return ScanF1 + 2;
        case 'S': return ScanF1 + 3;
        case 'Z': return ScanShiftTab;
        default: return 0;
    }
}

// The key of ESC [ n ~; 0 for none.
uint8_t ScanForTilde(int n) {
    switch (n) {
        case 1:
        case 7: return ScanHome;
        case 2: return ScanInsert;
        case 3: return ScanDelete;
        case 4:
        case 8: return ScanEnd;
        case 5: return ScanPageUp;
        case 6: return ScanPageDown;
        case 23: return ScanF11;
        case 24: return ScanF12;
        default: break;
    }
    if (n >= 11 && n <= 15) return static_cast<uint8_t>(ScanF1 + n - 11);
    if (n >= 17 && n <= 21) return static_cast<uint8_t>(ScanF1 + 5 + n - 17);
    return 0;
}

KeyDecode FromScan(int used, uint8_t scan) { return scan != 0 ? Extended(used, scan) : Ignored(used); }

// ESC O x: the keys of a terminal in application mode.
KeyDecode DecodeSs3(std::string_view bytes, bool timedOut) {
    if (bytes.size() < 3) return Incomplete(timedOut);
    return FromScan(3, ScanForLetter(bytes[2]));
}

// ESC [ parameters intermediates final.
KeyDecode DecodeCsi(std::string_view bytes, bool timedOut) {
    if (bytes.size() < 3) return Incomplete(timedOut);
    if (bytes[2] == '[') {  // ESC [ [ A..E: F1-F5 of the Linux console
        if (bytes.size() < 4) return Incomplete(timedOut);
        const char c = bytes[3];
        return (c >= 'A' && c <= 'E') ? Extended(4, static_cast<uint8_t>(ScanF1 + c - 'A')) : Ignored(4);
    }
    // The first MaxSequence bytes decide, however many have come: a longer
    // sequence is dropped the same whether it came at once or in parts.
    size_t i = 2;
    while (i < bytes.size() && i < MaxSequence && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
    while (i < bytes.size() && i < MaxSequence && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
    if (i == MaxSequence) return Ignored(static_cast<int>(i));
    if (i == bytes.size()) return Incomplete(timedOut);
    const char final = bytes[i];
    if (final < 0x40 || final > 0x7E) return Ignored(static_cast<int>(i));
    const int used = static_cast<int>(i) + 1;
    if (final != '~') return FromScan(used, ScanForLetter(final));
    int n = 0;
    for (size_t k = 2; k < i && bytes[k] >= '0' && bytes[k] <= '9'; ++k) {
        if (n < 1000) n = n * 10 + (bytes[k] - '0');
    }
    return FromScan(used, ScanForTilde(n));
}

KeyDecode DecodeEscape(std::string_view bytes, bool timedOut) {
    if (bytes.size() < 2) return Incomplete(timedOut);
    if (bytes[1] == '[') return DecodeCsi(bytes, timedOut);
    if (bytes[1] == 'O') return DecodeSs3(bytes, timedOut);
    return Plain(1, EscapeCode);  // the next byte is a key of its own
}

bool IsContinuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

// A character typed as UTF-8, read as its CP437 code; '?' for one CP437
// lacks or for bytes that are not UTF-8.
KeyDecode DecodeUtf8Key(std::string_view bytes, bool timedOut) {
    const auto lead = static_cast<uint8_t>(bytes[0]);
    size_t length;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return Plain(1, Unknown);
    for (size_t k = 1; k < length && k < bytes.size(); ++k) {
        if (!IsContinuation(bytes[k])) return Plain(static_cast<int>(k), Unknown);
    }
    if (bytes.size() < length) {
        return timedOut ? Plain(static_cast<int>(bytes.size()), Unknown) : KeyDecode{};
    }
    const std::string_view character = bytes.substr(0, length);
    const uint8_t code = IsValidUtf8(character) ? static_cast<uint8_t>(Utf8ToCp437(character)[0]) : Unknown;
    return Plain(static_cast<int>(length), code);
}

}  // namespace

KeyDecode DecodeKey(std::string_view bytes, bool timedOut) {
    if (bytes.empty()) return KeyDecode{};
    const auto first = static_cast<uint8_t>(bytes[0]);
    if (first == Escape) return DecodeEscape(bytes, timedOut);
    if (first >= 0x80) return DecodeUtf8Key(bytes, timedOut);
    switch (first) {
        case 0: return Extended(1, CtrlAtScan);
        case '\n':
        case '\r': return Plain(1, EnterCode);
        case DeleteByte: return Plain(1, BackspaceCode);
        default: return Plain(1, first);
    }
}

uint8_t AnsiColor(uint8_t dosColor) {
    // DOS: black blue green cyan red magenta brown lightgray
    // ANSI: black red green yellow blue magenta cyan white
    constexpr uint8_t Map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return Map[dosColor & 0x07];
}

std::string SgrForAttribute(uint8_t attribute) {
    const uint8_t foreground = attribute & 0x0F;
    const uint8_t background = (attribute >> 4) & 0x07;
    const int fgCode = (foreground >= 8 ? 90 : 30) + AnsiColor(foreground);
    const int bgCode = 40 + AnsiColor(background);
    return "\x1b[0;" + std::to_string(fgCode) + ";" + std::to_string(bgCode) + "m";
}

}  // namespace platform
