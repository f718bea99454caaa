// A terminal for the tests (in place of terminal_posix.cpp): it shows nothing,
// keeps a copy of the cells it was sent and counts what it was asked to do,
// and takes its keys from a queue the test fills.
//
// Typical use: FakeTerminalReset(); platform::InitScreen(); ... then look at
// FakeTerminalBells(), FakeTerminalCursor(), FakeTerminalCellAt(...).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/screen.h"

namespace platform {

/// A screen position (1-based); {0, 0} before any was shown.
struct FakeCursor {
    int column;
    int row;
};

/// Forgets everything: no bells, no clears, no keys, cursor {0, 0}, not
/// closed, all cells blank in light gray on black. present is what
/// TerminalOpen will answer; without a terminal TerminalReadKey gives 13
/// whatever keys were typed (calls are still recorded, so that a test can
/// see that none were made).
void FakeTerminalReset(bool present = true);

/// Queues key presses, as DOS codes: a code is one press, except that a 0
/// and the code after it (the scan code) are one press of an extended key,
/// e.g. {'y', 0, 72, 13} is y, Up, Enter. A 0 without a scan code aborts.
/// With the queue empty TerminalReadKey gives 13 (Enter).
void FakeTerminalTypeKeys(std::initializer_list<uint8_t> codes);

/// Key presses typed and not yet read.
int FakeTerminalPendingKeys();

/// How often TerminalBell and TerminalClearAll were called.
int FakeTerminalBells();
int FakeTerminalClears();

/// The position last given to TerminalShowCursor or TerminalClose.
FakeCursor FakeTerminalCursor();

/// Whether TerminalClose was called.
bool FakeTerminalClosed();

/// The cell as the terminal was last told to show it (by TerminalShowCell
/// or TerminalClearAll).
Cell FakeTerminalCellAt(int column, int row);

}  // namespace platform
