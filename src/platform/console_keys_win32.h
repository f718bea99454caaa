// What a Windows console key event means for a DOS program: the codes the
// BIOS keyboard services would give for the key.
#pragma once

#include <cstdint>

namespace platform {

/// The parts of a console KEY_EVENT_RECORD that the key's codes depend on.
struct ConsoleKey {
    bool keyDown;
    uint16_t virtualKey;    ///< wVirtualKeyCode
    uint16_t scanCode;      ///< wVirtualScanCode: the key's real scan code
    wchar_t character;      ///< uChar.UnicodeChar, 0 for none
    uint32_t controlState;  ///< dwControlKeyState
};

/// Stores the DOS codes of a key event in codes and returns their count: one
/// code for a character key (its CP437 code, "?" when CP437 lacks it; Ctrl-C
/// is 3, Enter 13), or 0 and the scan code for an extended key (the key's
/// real scan code; for F11, F12 and keys with Shift, Ctrl or Alt the codes
/// of the enhanced keyboard, as Alt-X gives 0 and 45 and Ctrl-Left 0 and
/// 115). Returns 0 for an event that is no key press: a release, a shift key
/// alone, Ctrl-Break (the console's control handler reports it). A released
/// Alt that carries a character (typed as Alt and digits on the keypad)
/// gives that character.
int DosKeyCodes(const ConsoleKey& key, uint8_t codes[2]);

}  // namespace platform
