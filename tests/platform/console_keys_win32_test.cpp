/*
 * Checks the translation of Windows console key events into the byte codes a DOS program reads
 * from the keyboard. CodesOf runs one event through DosKeyCodes and returns the codes it reports,
 * which the two tables compare with the expected ones. The first table holds events that give one
 * or two codes, the second those that must give none.
 */
#include "platform/console_keys_win32.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace platform {
namespace {

constexpr uint32_t Shift = SHIFT_PRESSED;
constexpr uint32_t Ctrl = LEFT_CTRL_PRESSED;
constexpr uint32_t Alt = LEFT_ALT_PRESSED;
// Windows reports AltGr as right Alt together with left Ctrl. This pair must give the typed
// character, while left Alt alone gives an extended code.
constexpr uint32_t AltGr = RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED;
constexpr uint32_t Enhanced = ENHANCED_KEY;

struct KeyCase {
    const char* what;
    ConsoleKey key;
    std::vector<uint8_t> codes;
};

std::vector<uint8_t> CodesOf(const ConsoleKey& key) {
    // The 0xEE filling makes a code that is counted but not written show up as 238; a zero could
    // pass for the first byte of an extended key.
    uint8_t codes[2] = {0xEE, 0xEE};
    const int count = DosKeyCodes(key, codes);
    return std::vector<uint8_t>(codes, codes + count);
}

// Keys without a character give 0 and a second code. That is often the scan code, as for F1 (0x3B,
// 59), but not for F11, whose scan code 0x57 is 87 while 133 is expected, nor for most keys with
// Shift, Ctrl or Alt.
TEST(DosKeyCodesTest, KeysGiveTheCodesOfTheBiosKeyboard) {
    // Key events as the console reports them: key down, virtual key, scan
    // code, character, shift state.
    const KeyCase cases[] = {
        {"a", {true, 'A', 0x1E, L'a', 0}, {'a'}},
        {"A", {true, 'A', 0x1E, L'A', Shift}, {'A'}},
        {"Enter", {true, VK_RETURN, 0x1C, L'\r', 0}, {13}},
        {"Esc", {true, VK_ESCAPE, 0x01, 27, 0}, {27}},
        {"Backspace", {true, VK_BACK, 0x0E, 8, 0}, {8}},
        {"Tab", {true, VK_TAB, 0x0F, L'\t', 0}, {9}},
        {"Ctrl-C", {true, 'C', 0x2E, 3, Ctrl}, {3}},
        {"Ctrl-@", {true, '2', 0x03, 0, Ctrl}, {0, 3}},
        {"e acute", {true, VK_OEM_7, 0x28, L'\u00E9', 0}, {130}},
        {"AltGr character", {true, 'Q', 0x10, L'@', AltGr}, {'@'}},
        {"euro sign, not in CP437", {true, 'E', 0x12, L'\u20AC', AltGr}, {'?'}},
        {"character beyond the BMP, first half", {true, 0, 0, 0xD83D, 0}, {'?'}},
        {"Up", {true, VK_UP, 0x48, 0, Enhanced}, {0, 72}},
        {"Up on the keypad", {true, VK_UP, 0x48, 0, 0}, {0, 72}},
        {"Home", {true, VK_HOME, 0x47, 0, Enhanced}, {0, 71}},
        {"Page Down", {true, VK_NEXT, 0x51, 0, Enhanced}, {0, 81}},
        {"Delete", {true, VK_DELETE, 0x53, 0, Enhanced}, {0, 83}},
        {"F1", {true, VK_F1, 0x3B, 0, 0}, {0, 59}},
        {"F10", {true, VK_F10, 0x44, 0, 0}, {0, 68}},
        {"F11", {true, VK_F11, 0x57, 0, 0}, {0, 133}},
        {"F12", {true, VK_F12, 0x58, 0, 0}, {0, 134}},
        {"Shift-F1", {true, VK_F1, 0x3B, 0, Shift}, {0, 84}},
        {"Ctrl-F10", {true, VK_F10, 0x44, 0, Ctrl}, {0, 103}},
        {"Alt-F12", {true, VK_F12, 0x58, 0, Alt}, {0, 140}},
        {"Ctrl-Left", {true, VK_LEFT, 0x4B, 0, Ctrl | Enhanced}, {0, 115}},
        {"Ctrl-Page Up", {true, VK_PRIOR, 0x49, 0, Ctrl | Enhanced}, {0, 132}},
        {"Shift-Up is Up", {true, VK_UP, 0x48, 0, Shift | Enhanced}, {0, 72}},
        {"Shift-Tab", {true, VK_TAB, 0x0F, L'\t', Shift}, {0, 15}},
        {"Alt-X", {true, 'X', 0x2D, L'x', Alt}, {0, 45}},
        {"Alt-A without a character", {true, 'A', 0x1E, 0, Alt}, {0, 30}},
        {"Alt-1", {true, '1', 0x02, L'1', Alt}, {0, 120}},
        {"Alt-0", {true, '0', 0x0B, L'0', Alt}, {0, 129}},
        {"Alt-=", {true, VK_OEM_PLUS, 0x0D, L'=', Alt}, {0, 131}},
        {"Alt and keypad digits give their character on release", {false, VK_MENU, 0x38, L'\u00E9', 0}, {130}},
    };
    // The last case is a key release that does give a code: Windows delivers an Alt and keypad
    // character with the release of Alt, so releases cannot simply be skipped.
    for (const KeyCase& c : cases) EXPECT_EQ(CodesOf(c.key), c.codes) << c.what;
}

// The second half of a surrogate pair gives nothing because the first half already gave '?', so
// one character beyond the BMP yields one code.
TEST(DosKeyCodesTest, EventsThatAreNoKeyPressGiveNothing) {
    const KeyCase cases[] = {
        {"release of a", {false, 'A', 0x1E, L'a', 0}, {}},
        {"release of Up", {false, VK_UP, 0x48, 0, Enhanced}, {}},
        {"Shift alone", {true, VK_SHIFT, 0x2A, 0, Shift}, {}},
        {"Ctrl alone", {true, VK_CONTROL, 0x1D, 0, Ctrl}, {}},
        {"Alt alone", {true, VK_MENU, 0x38, 0, Alt}, {}},
        {"Caps Lock", {true, VK_CAPITAL, 0x3A, 0, 0}, {}},
        {"Ctrl-Break, which the control handler reports", {true, VK_CANCEL, 0x46, 0, Ctrl}, {}},
        {"character beyond the BMP, second half", {true, 0, 0, 0xDE00, 0}, {}},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(CodesOf(c.key), c.codes) << c.what;
}

}  // namespace
}  // namespace platform
