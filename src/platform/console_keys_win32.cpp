#include "platform/console_keys_win32.h"

#include <windows.h>

#include "platform/cp437.h"
#include "platform/scan_codes.h"

namespace platform {
namespace {

enum class Modifier { None, Shift, Ctrl, Alt };

// DOS codes of a key that gives no character: unmodified, with Shift, with
// Ctrl, with Alt (0 where the BIOS reports nothing special and the plain
// code stands).
struct ExtendedKey {
    uint16_t virtualKey;
    uint8_t codes[4];
};

constexpr ExtendedKey ExtendedKeys[] = {
    {VK_F1, {59, 84, 94, 104}},
    {VK_F2, {60, 85, 95, 105}},
    {VK_F3, {61, 86, 96, 106}},
    {VK_F4, {62, 87, 97, 107}},
    {VK_F5, {63, 88, 98, 108}},
    {VK_F6, {64, 89, 99, 109}},
    {VK_F7, {65, 90, 100, 110}},
    {VK_F8, {66, 91, 101, 111}},
    {VK_F9, {67, 92, 102, 112}},
    {VK_F10, {68, 93, 103, 113}},
    {VK_F11, {133, 135, 137, 139}},
    {VK_F12, {134, 136, 138, 140}},
    {VK_HOME, {ScanHome, 0, 119, 151}},
    {VK_UP, {ScanUp, 0, 141, 152}},
    {VK_PRIOR, {ScanPageUp, 0, 132, 153}},
    {VK_LEFT, {ScanLeft, 0, 115, 155}},
    {VK_RIGHT, {ScanRight, 0, 116, 157}},
    {VK_END, {ScanEnd, 0, 117, 159}},
    {VK_DOWN, {ScanDown, 0, 145, 160}},
    {VK_NEXT, {ScanPageDown, 0, 118, 161}},
    {VK_INSERT, {ScanInsert, 0, 146, 162}},
    {VK_DELETE, {ScanDelete, 0, 147, 163}},
};

// Alt with a digit or the two keys right of them: codes of their own.
constexpr uint8_t AltDigitOne = 120;  // Alt-1 .. Alt-9, then Alt-0 at 129
constexpr uint8_t AltMinus = 130;
constexpr uint8_t AltEquals = 131;
constexpr uint8_t NulKeyCode = 3;  // Ctrl-@ gives 0 and 3

Modifier ModifierOf(uint32_t state) {
    const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    if (alt && ctrl) return Modifier::None;  // AltGr: its character stands
    if (alt) return Modifier::Alt;
    if (ctrl) return Modifier::Ctrl;
    if (state & SHIFT_PRESSED) return Modifier::Shift;
    return Modifier::None;
}

int Extended(uint8_t code, uint8_t codes[2]) {
    codes[0] = 0;
    codes[1] = code;
    return 2;
}

int Character(uint8_t code, uint8_t codes[2]) {
    codes[0] = code;
    return 1;
}

// The code of an Alt combination with a character key, or 0 for none.
uint8_t AltCode(const ConsoleKey& key) {
    const uint16_t vk = key.virtualKey;
    if (vk >= 'A' && vk <= 'Z') return static_cast<uint8_t>(key.scanCode);
    if (vk >= '1' && vk <= '9') return static_cast<uint8_t>(AltDigitOne + (vk - '1'));
    if (vk == '0') return AltDigitOne + 9;
    if (vk == VK_OEM_MINUS) return AltMinus;
    if (vk == VK_OEM_PLUS) return AltEquals;
    return 0;
}

}  // namespace

int DosKeyCodes(const ConsoleKey& key, uint8_t codes[2]) {
    codes[0] = codes[1] = 0;
    if (!key.keyDown) {
        if (key.virtualKey == VK_MENU && key.character != 0) {
            return Character(UnicodeToCp437(key.character), codes);
        }
        return 0;
    }
    const Modifier modifier = ModifierOf(key.controlState);
    if (key.character == 0) {
        for (const ExtendedKey& e : ExtendedKeys) {
            if (e.virtualKey != key.virtualKey) continue;
            const uint8_t code = e.codes[static_cast<int>(modifier)];
            return Extended(code != 0 ? code : e.codes[0], codes);
        }
        if (key.virtualKey == '2' && modifier == Modifier::Ctrl) return Extended(NulKeyCode, codes);
        if (modifier == Modifier::Alt) {
            if (const uint8_t code = AltCode(key)) return Extended(code, codes);
        }
        return 0;
    }
    if (modifier == Modifier::Alt) {
        if (const uint8_t code = AltCode(key)) return Extended(code, codes);
    }
    if (key.character == L'\t' && modifier == Modifier::Shift) return Extended(ScanShiftTab, codes);
    // The second half of a character beyond the Basic Multilingual Plane:
    // its first half has already given the "?".
    if (key.character >= 0xDC00 && key.character <= 0xDFFF) return 0;
    return Character(UnicodeToCp437(key.character), codes);
}

}  // namespace platform
