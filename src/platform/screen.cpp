// The screen's cell buffer, text window, cursor and colours, mirrored onto
// the host terminal cell by cell.
#include "platform/screen.h"

#include <array>

#include "platform/screen_cells.h"
#include "platform/terminal.h"

namespace platform {
namespace {

constexpr char Backspace = 8;
constexpr char LineFeed = 10;
constexpr char CarriageReturn = 13;

struct Window {
    int left = 1;
    int top = 1;
    int right = ScreenColumns;
    int bottom = ScreenRows;
};

struct ScreenState {
    Window window;
    int cursorX = 1;  // window-relative
    int cursorY = 1;
    uint8_t attribute = StartAttribute;
    bool terminalOpen = false;
    bool closed = false;
    // Codes of the last key press not yet handed out (an extended key's
    // scan code waits here for the next ReadKey).
    std::array<uint8_t, 2> pendingKeys{};
    int pendingCount = 0;
    int pendingNext = 0;
};

ScreenState state;

// Whether changes go to the terminal: it was opened and not closed since.
bool Showing() { return state.terminalOpen && !state.closed; }

int WindowWidth() { return state.window.right - state.window.left + 1; }
int WindowHeight() { return state.window.bottom - state.window.top + 1; }
int AbsoluteX() { return state.window.left + state.cursorX - 1; }
int AbsoluteY() { return state.window.top + state.cursorY - 1; }

bool IsFullScreen(const Window& w) {
    return w.left == 1 && w.top == 1 && w.right == ScreenColumns && w.bottom == ScreenRows;
}

// Stores a cell (screen coordinates) and mirrors it if it changed; the
// terminal already shows every cell that did not.
void PutCell(int column, int row, Cell cell) {
    Cell& current = ScreenCell(column, row);
    if (current.character == cell.character && current.attribute == cell.attribute) {
        return;
    }
    current = cell;
    if (Showing()) TerminalShowCell(column, row, cell);
}

void ShowCursor() {
    if (Showing()) TerminalShowCursor(AbsoluteX(), AbsoluteY());
}

// Fills the window with blanks in the current colours.
void BlankWindow() {
    const Cell blank{BlankCharacter, state.attribute};
    const Window& w = state.window;
    if (IsFullScreen(w)) {
        FillScreenCells(blank);
        if (Showing()) TerminalClearAll(state.attribute);
        return;
    }
    for (int row = w.top; row <= w.bottom; ++row) {
        for (int column = w.left; column <= w.right; ++column) {
            PutCell(column, row, blank);
        }
    }
}

// Moves the window's rows up by one; the new last row is blank in the
// current colours.
void ScrollWindowUp() {
    const Window& w = state.window;
    for (int row = w.top; row < w.bottom; ++row) {
        for (int column = w.left; column <= w.right; ++column) {
            PutCell(column, row, ScreenCell(column, row + 1));
        }
    }
    for (int column = w.left; column <= w.right; ++column) {
        PutCell(column, w.bottom, Cell{BlankCharacter, state.attribute});
    }
}

void LineFeedCursor() {
    if (state.cursorY < WindowHeight()) {
        ++state.cursorY;
    } else {
        ScrollWindowUp();
    }
}

void WriteChar(char c) {
    switch (c) {
        case BellChar:
            if (Showing()) TerminalBell();
            return;
        case Backspace:
            if (state.cursorX > 1) --state.cursorX;
            return;
        case CarriageReturn: state.cursorX = 1; return;
        case LineFeed: LineFeedCursor(); return;
        default: break;
    }
    PutCell(AbsoluteX(), AbsoluteY(), Cell{static_cast<uint8_t>(c), state.attribute});
    // The cursor never stands past the right edge: writing the window's last
    // column moves on to the next row at once (scrolling at the last row).
    if (state.cursorX < WindowWidth()) {
        ++state.cursorX;
    } else {
        state.cursorX = 1;
        LineFeedCursor();
    }
}

}  // namespace

void InitScreen() {
    state.window = Window{};
    state.attribute = StartAttribute;
    state.cursorX = 1;
    state.cursorY = 1;
    state.pendingCount = 0;
    state.pendingNext = 0;
    state.closed = false;
    state.terminalOpen = TerminalOpen();
    BlankWindow();  // the whole screen: one clear of the terminal
    ShowCursor();
}

void SetWindow(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > ScreenColumns || bottom > ScreenRows || left > right || top > bottom) {
        return;
    }
    state.window = Window{left, top, right, bottom};
    state.cursorX = 1;
    state.cursorY = 1;
    ShowCursor();
}

void SetTextColor(uint8_t foreground) {
    state.attribute = static_cast<uint8_t>((state.attribute & 0x70) | (foreground & 0x0F));
}

void SetTextBackground(uint8_t background) {
    state.attribute = static_cast<uint8_t>((state.attribute & 0x0F) | ((background & 0x07) << 4));
}

void ClearWindow() {
    BlankWindow();
    state.cursorX = 1;
    state.cursorY = 1;
    ShowCursor();
}

void GotoXY(int column, int row) {
    if (column >= 1 && column <= WindowWidth() && row >= 1 && row <= WindowHeight()) {
        state.cursorX = column;
        state.cursorY = row;
    }
    ShowCursor();
}

int WhereX() { return state.cursorX; }
int WhereY() { return state.cursorY; }

void WriteText(std::string_view text) {
    for (char c : text) WriteChar(c);
    ShowCursor();
}

void WriteLineEnd() { WriteText("\r\n"); }

uint8_t ReadKey() {
    if (state.pendingNext >= state.pendingCount) {
        uint8_t codes[2] = {NoKeyCode, 0};
        int count = TerminalReadKey(codes);
        if (count < 1 || count > 2) {
            codes[0] = NoKeyCode;
            count = 1;
        }
        state.pendingKeys = {codes[0], codes[1]};
        state.pendingCount = count;
        state.pendingNext = 0;
    }
    return state.pendingKeys[state.pendingNext++];
}

// The screen behaves as with the check off whatever it is set to (screen.h).
void SetBreakCheck(bool) {}

bool ScreenShown() { return Showing(); }

void CloseConsole() {
    if (Showing()) TerminalClose(AbsoluteX(), AbsoluteY());
    state.closed = true;
}

uint8_t CurrentAttribute() { return state.attribute; }

}  // namespace platform
