// The console screens: the banner, the usage screen, the error halts and the
// closing screen.
#pragma once

#include <cstdint>

namespace app {

/// The foreseen failures of a run.
using ErrorKind = uint8_t;
inline constexpr ErrorKind NoOutputName = 1;
inline constexpr ErrorKind NoBoardName = 2;
inline constexpr ErrorKind NoEventsFile = 3;
inline constexpr ErrorKind NothingSelected = 4;

/// The boxed title in white on blue from column 1 of row 1; leaves light
/// gray on black and the cursor at column 1 of row 10.
void ShowBanner();

/// The usage text and its prompt; waits for a key and ends the run with 0.
[[noreturn]] void ShowUsage();

/// Closes the user file (its result discarded), explains the failure, writes
/// "TQTODAY Halting!" with the bell, and ends the run with exit code 0.
[[noreturn]] void HaltWithError(ErrorKind kind);

/// The coloured panel after the display files are written; leaves the whole
/// screen as the window, light gray on black, the cursor at column 1 of row 24.
void ShowClosingScreen();

}  // namespace app
