// The 80 x 25 cells the screen keeps: the screen writes them (screen.cpp),
// and a host's terminal reads them to draw the screen again
// (terminal_posix.cpp). They stand below both, so that neither the screen
// nor the terminal calls the other from below.
#pragma once

#include <cstdint>

#include "platform/screen.h"

namespace platform {

/// What a cell holds before anything is written to it: a blank in light gray
/// on black.
inline constexpr uint8_t BlankCharacter = ' ';
inline constexpr uint8_t StartAttribute = ColorLightGray;

/// The cell at a screen position (1-based, on the screen), to be changed.
Cell& ScreenCell(int column, int row);

/// Every cell the same.
void FillScreenCells(Cell cell);

}  // namespace platform
