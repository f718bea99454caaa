// The 80 x 25 text screen of a DOS PC, played on the host.
//
// The program draws into a cell buffer (character and attribute per cell)
// through a text window with a window-relative cursor, as the BIOS text mode
// and a CRT library give it under DOS. Every change is mirrored onto the
// host's terminal by the terminal layer (terminal.h); nothing of the screen
// ever goes to standard output.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;

/// DOS colour numbers.
inline constexpr uint8_t ColorBlack = 0;
inline constexpr uint8_t ColorBlue = 1;
inline constexpr uint8_t ColorBrown = 6;
inline constexpr uint8_t ColorLightGray = 7;
inline constexpr uint8_t ColorWhite = 15;

/// The bell character: sounds, shows nothing, does not move the cursor.
inline constexpr char BellChar = 7;

/// One screen cell: a CP437 character and its attribute
/// (bits 0-3 foreground, bits 4-6 background).
struct Cell {
    uint8_t character;
    uint8_t attribute;
};

/// Clears the whole screen to blanks in light gray on black, makes the whole
/// screen the window, puts the cursor at its top-left cell. Called once at
/// start; the state before it is a blank screen of that kind.
void InitScreen();

/// Sets the text window (screen coordinates, 1-based, inclusive) and puts the
/// cursor at its top-left cell. An invalid rectangle is ignored.
void SetWindow(int left, int top, int right, int bottom);

/// Sets the foreground (0-15) and keeps the background, or the other way round
/// (background 0-7).
void SetTextColor(uint8_t foreground);
void SetTextBackground(uint8_t background);

/// Fills the window with blanks in the current colours; cursor to its top-left.
void ClearWindow();

/// Moves the cursor to a window-relative position; outside the window it is
/// ignored.
void GotoXY(int column, int row);

/// Window-relative cursor position.
int WhereX();
int WhereY();

/// Writes characters at the cursor in the current colours. Text wraps at the
/// window's right edge; CR goes to column 1, LF to the next row (scrolling the
/// window up at its last row, the new row blank in the current colours); the
/// bell (7) sounds; backspace (8) moves one left within the row.
void WriteText(std::string_view text);

/// Writes CR LF.
void WriteLineEnd();

/// Waits for a key and returns its code; keys typed ahead come first. An
/// extended key gives 0 and then its scan code on the next call. Ctrl-C and
/// Ctrl-Break give 3. Without a terminal it returns at once (code 13), so a
/// batch job never waits.
uint8_t ReadKey();

/// The console layer's Ctrl-Break check. Switched off, Ctrl-Break neither
/// stops output nor ends the program; it only reads as a key. This screen
/// never checks for Ctrl-Break while it writes, and its key read gives 3 for
/// it, so it always behaves as with the check off: the setting is accepted
/// and changes nothing. (The DOS break check of the file services is
/// another one, see dos_services.h.)
void SetBreakCheck(bool on);

/// Whether the screen is shown on a terminal (or console), until it is
/// closed.
bool ScreenShown();

/// Ends the console: the real cursor is left where the screen cursor stands and
/// the terminal's attributes are reset. Further writes are still kept in the
/// buffer but no longer shown.
void CloseConsole();

/// The cell at a screen position (1-based), for whoever must look at the
/// screen (the tests).
Cell CellAt(int column, int row);

/// Current colours, as an attribute byte.
uint8_t CurrentAttribute();

}  // namespace platform
