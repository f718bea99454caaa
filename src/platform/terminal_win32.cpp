// The screen's terminal on Windows: the console the process is attached to,
// opened as CONOUT$ and CONIN$, never the standard handles, so that
// redirecting the program's output captures nothing of the screen.
//
// The console's cells are a DOS screen's cells: a character and an attribute
// byte whose bits mean what they mean under DOS (foreground in bits 0-3,
// background in bits 4-6). The 80 x 25 screen is drawn into the console's
// buffer from the top-left cell of the window that shows it when the console
// is opened; cells are collected and sent in one block when the cursor is
// shown, before the bell and before a key is read.
#include "platform/terminal.h"

#include <windows.h>

#include <algorithm>

#include "platform/break_check.h"
#include "platform/break_win32.h"
#include "platform/console_keys_win32.h"
#include "platform/cp437.h"

namespace platform {
namespace {

constexpr DWORD RawInputOff =
    ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT;

struct ConsoleState {
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE in = INVALID_HANDLE_VALUE;
    COORD origin{0, 0};  // the buffer cell that shows the screen's top-left cell
    SHORT bufferWidth = 0;
    SHORT clearRows = ScreenRows;  // rows that a full clear blanks
    CHAR_INFO cells[ScreenRows][ScreenColumns]{};
    // The cells changed since the last send, 0-based and inclusive.
    bool dirty = false;
    SHORT dirtyLeft = 0, dirtyTop = 0, dirtyRight = 0, dirtyBottom = 0;
    // A key event with a repeat count: its codes, for the presses still owed.
    uint8_t repeatCodes[2] = {0, 0};
    int repeatCount = 0;
    WORD repeatsLeft = 0;
};

ConsoleState console;

bool Open() { return console.out != INVALID_HANDLE_VALUE; }

bool ValidPosition(int column, int row) {
    return column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows;
}

COORD BufferPosition(int column, int row) {
    return COORD{static_cast<SHORT>(console.origin.X + column - 1), static_cast<SHORT>(console.origin.Y + row - 1)};
}

void Send() {
    if (!console.dirty) return;
    SMALL_RECT region{static_cast<SHORT>(console.origin.X + console.dirtyLeft),
                      static_cast<SHORT>(console.origin.Y + console.dirtyTop),
                      static_cast<SHORT>(console.origin.X + console.dirtyRight),
                      static_cast<SHORT>(console.origin.Y + console.dirtyBottom)};
    WriteConsoleOutputW(console.out, &console.cells[0][0], COORD{ScreenColumns, ScreenRows},
                        COORD{console.dirtyLeft, console.dirtyTop}, &region);
    console.dirty = false;
}

void MarkDirty(SHORT x, SHORT y) {
    if (!console.dirty) {
        console.dirty = true;
        console.dirtyLeft = console.dirtyRight = x;
        console.dirtyTop = console.dirtyBottom = y;
        return;
    }
    console.dirtyLeft = std::min(console.dirtyLeft, x);
    console.dirtyRight = std::max(console.dirtyRight, x);
    console.dirtyTop = std::min(console.dirtyTop, y);
    console.dirtyBottom = std::max(console.dirtyBottom, y);
}

HANDLE OpenConsoleDevice(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

// Reads console input until a key press, a break or the end of the input.
// Returns the count of codes stored, 0 when no key came.
int ReadKeyCodes(uint8_t codes[2]) {
    const HANDLE waits[2] = {console.in, BreakEvent()};
    const DWORD waitCount = waits[1] != nullptr ? 2 : 1;
    for (;;) {
        if (TakeBreakKey()) {
            codes[0] = 3;
            return 1;
        }
        if (BreakPending()) return 0;
        const DWORD woke = WaitForMultipleObjects(waitCount, waits, FALSE, INFINITE);
        if (woke == WAIT_OBJECT_0 + 1) continue;
        if (woke != WAIT_OBJECT_0) return 0;
        INPUT_RECORD record;
        DWORD read = 0;
        if (!ReadConsoleInputW(console.in, &record, 1, &read)) return 0;
        if (read == 0 || record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
        const ConsoleKey key{event.bKeyDown != FALSE, event.wVirtualKeyCode, event.wVirtualScanCode,
                             event.uChar.UnicodeChar, event.dwControlKeyState};
        const int count = DosKeyCodes(key, codes);
        if (count == 0) continue;
        if (key.keyDown && event.wRepeatCount > 1) {
            console.repeatCodes[0] = codes[0];
            console.repeatCodes[1] = codes[1];
            console.repeatCount = count;
            console.repeatsLeft = static_cast<WORD>(event.wRepeatCount - 1);
        }
        return count;
    }
}

}  // namespace

bool TerminalOpen() {
    if (Open()) return true;
    const HANDLE out = OpenConsoleDevice(L"CONOUT$");
    if (out == INVALID_HANDLE_VALUE) return false;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(out, &info)) {
        ::CloseHandle(out);
        return false;
    }
    console = ConsoleState{};
    console.out = out;
    console.in = OpenConsoleDevice(L"CONIN$");
    console.bufferWidth = info.dwSize.X;
    // The screen stands where the window shows the buffer, moved up if the
    // buffer ends before its last row.
    const SHORT lastTop = static_cast<SHORT>(std::max(0, info.dwSize.Y - ScreenRows));
    console.origin = COORD{info.srWindow.Left, std::min(info.srWindow.Top, lastTop)};
    const SHORT windowRows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
    console.clearRows =
        std::min<SHORT>(std::max<SHORT>(windowRows, ScreenRows), static_cast<SHORT>(info.dwSize.Y - console.origin.Y));
    return true;
}

void TerminalClearAll(uint8_t attribute) {
    if (!Open()) return;
    // As a terminal's clear: every row the window shows, in its full width.
    const DWORD length = static_cast<DWORD>(console.bufferWidth) * static_cast<DWORD>(console.clearRows);
    const COORD start{0, console.origin.Y};
    DWORD done;
    FillConsoleOutputCharacterW(console.out, L' ', length, start, &done);
    FillConsoleOutputAttribute(console.out, attribute, length, start, &done);
    for (auto& row : console.cells) {
        for (CHAR_INFO& cell : row) {
            cell.Char.UnicodeChar = L' ';
            cell.Attributes = attribute;
        }
    }
    console.dirty = false;
    SetConsoleCursorPosition(console.out, BufferPosition(1, 1));
}

void TerminalShowCell(int column, int row, Cell cell) {
    if (!Open() || !ValidPosition(column, row)) return;
    CHAR_INFO& shown = console.cells[row - 1][column - 1];
    shown.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.character));
    shown.Attributes = cell.attribute;
    MarkDirty(static_cast<SHORT>(column - 1), static_cast<SHORT>(row - 1));
}

void TerminalBell() {
    if (!Open()) return;
    Send();
    // The console sounds BEL only while it processes its output.
    DWORD mode = 0;
    const bool haveMode = GetConsoleMode(console.out, &mode) != FALSE;
    if (haveMode && !(mode & ENABLE_PROCESSED_OUTPUT)) SetConsoleMode(console.out, mode | ENABLE_PROCESSED_OUTPUT);
    DWORD written;
    WriteConsoleW(console.out, L"\a", 1, &written, nullptr);
    if (haveMode && !(mode & ENABLE_PROCESSED_OUTPUT)) SetConsoleMode(console.out, mode);
}

void TerminalShowCursor(int column, int row) {
    if (!Open()) return;
    Send();
    if (ValidPosition(column, row)) SetConsoleCursorPosition(console.out, BufferPosition(column, row));
}

int TerminalReadKey(uint8_t codes[2]) {
    codes[0] = NoKeyCode;
    codes[1] = 0;
    if (!Open() || console.in == INVALID_HANDLE_VALUE) return 1;
    Send();
    if (console.repeatsLeft > 0) {
        --console.repeatsLeft;
        codes[0] = console.repeatCodes[0];
        codes[1] = console.repeatCodes[1];
        return console.repeatCount;
    }
    DWORD saved = 0;
    const bool haveMode = GetConsoleMode(console.in, &saved) != FALSE;
    if (haveMode) SetConsoleMode(console.in, saved & ~RawInputOff);
    SetKeyReadActive(true);
    const int count = ReadKeyCodes(codes);
    SetKeyReadActive(false);
    if (haveMode) SetConsoleMode(console.in, saved);
    if (count == 0) {
        codes[0] = NoKeyCode;
        codes[1] = 0;
        return 1;
    }
    return count;
}

void TerminalClose(int column, int row) {
    if (!Open()) return;
    Send();
    if (ValidPosition(column, row)) SetConsoleCursorPosition(console.out, BufferPosition(column, row));
    // The console's own attribute, which later output uses, was never
    // changed: the cells carry theirs.
    ::CloseHandle(console.out);
    if (console.in != INVALID_HANDLE_VALUE) ::CloseHandle(console.in);
    console = ConsoleState{};
}

}  // namespace platform
