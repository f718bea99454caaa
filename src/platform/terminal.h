// The host terminal that mirrors the 80 x 25 screen and gives its keys.
//
// screen.cpp keeps the cells; this layer only shows them and reads keys. One
// implementation per host (terminal_posix.cpp, terminal_win32.cpp); the tests
// link a fake (tests/support/fake_terminal.cpp) that shows nothing and takes
// keys from a queue the test fills.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace platform {

/// Opens the controlling terminal if the process has one. Returns whether it
/// did; without one every other call here does nothing, and TerminalReadKey
/// returns at once.
bool TerminalOpen();

/// Clears the whole terminal in the given attribute.
void TerminalClearAll(uint8_t attribute);

/// Shows one cell at a screen position (1-based).
void TerminalShowCell(int column, int row, Cell cell);

/// Sounds the bell.
void TerminalBell();

/// Puts the terminal's cursor at a screen position (1-based) and sends what
/// is buffered.
void TerminalShowCursor(int column, int row);

/// The code a key read gives when no key can be read: Enter's.
inline constexpr uint8_t NoKeyCode = 13;

/// Reads one key press, in raw mode only for the read. Stores its DOS codes
/// in codes: one code for an ordinary key (3 for Ctrl-C and Ctrl-Break), or
/// 0 and the scan code for an extended key. Returns how many codes it stored
/// (1 or 2); without a terminal, or when it cannot read, it stores NoKeyCode
/// and returns 1 at once.
int TerminalReadKey(uint8_t codes[2]);

/// Leaves the cursor at a screen position, resets the attributes and releases
/// the terminal.
void TerminalClose(int column, int row);

}  // namespace platform
