// What the host terminal's bytes mean for the DOS screen, both ways: the
// escape sequences a terminal sends for its keys, read as DOS key codes, and
// the DOS attribute byte, written as a colour sequence (SGR). Pure functions
// of no host, used by the terminal of the POSIX host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scan_codes.h"

namespace platform {

/// How long the reader waits for the rest of a key's bytes (after ESC, or
/// within a UTF-8 character) before it takes what it has.
inline constexpr int KeySequenceWaitMs = 50;

/// What the bytes at the start of a run of keyboard input stand for.
struct KeyDecode {
    enum Status : uint8_t {
        Key,       ///< a key press: codes[0..count), made of `used` bytes
        NeedMore,  ///< the bytes so far begin a longer sequence
        Ignore,    ///< a sequence of no known key, `used` bytes long
    };
    Status status = NeedMore;
    int used = 0;
    int count = 0;
    uint8_t codes[2] = {0, 0};
};

/// Decodes the key at the start of bytes (not empty). timedOut says no more
/// bytes came within KeySequenceWaitMs: a sequence cut short then reads as
/// what it has (a lone ESC is the Esc key, code 27; the bytes after it are
/// keys of their own). Enter (CR or LF) gives 13, Backspace (127) 8, a NUL
/// 0 and 3 (Ctrl-@ as on DOS), a UTF-8 character its CP437 code ('?' when
/// CP437 lacks it or the bytes are not UTF-8), cursor and function key
/// sequences (and Shift-Tab) 0 and the scan code.
KeyDecode DecodeKey(std::string_view bytes, bool timedOut);

/// The ANSI colour number (0-7) of a DOS colour number (0-7; 8-15 are their
/// bright forms and map like colour - 8).
uint8_t AnsiColor(uint8_t dosColor);

/// The SGR sequence that sets a DOS attribute (bits 0-3 foreground, 4-6
/// background): it resets, then bright foregrounds 90-97 or normal 30-37,
/// then the background 40-47, e.g. ESC [ 0 ; 93 ; 44 m for yellow on blue.
std::string SgrForAttribute(uint8_t attribute);

}  // namespace platform
