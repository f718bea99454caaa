// The screen's terminal on a POSIX host: the controlling terminal
// (/dev/tty), or, in a session without one (su USER -c, setsid), the terminal
// that standard error is; never standard output, so that redirecting the
// program's output captures nothing of the screen.
//
// The cells go to the top-left 80 x 25 of the terminal, clipped at its right
// edge when it is narrower. One with fewer rows shows as many rows of the
// screen as it has, the first ones as long as the screen's cursor stands in
// them, else the ones that end with the cursor's row: the line that waits for
// a key is always in view. The terminal is drawn anew when it is resized or
// when the rows it shows change. At the end the cursor is left at the start
// of a line, so that the shell's prompt starts one of its own. A terminal
// that cannot move its cursor (TERM unset, "dumb" or "unknown") gets no
// escape sequences at all: the screen's rows as plain text at each key wait
// and at the end.
#include "platform/terminal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/break_check.h"
#include "platform/cp437.h"
#include "platform/terminal_codes.h"

namespace platform {
namespace {

constexpr int NoFd = -1;
constexpr int NoAttribute = -1;
constexpr size_t OutputCapacity = 4096;
// Room for the longest key sequence the decoder still waits on, and more.
constexpr size_t InputCapacity = 32;

// The terminal types that cannot move the cursor.
constexpr std::string_view PlainTerminalTypes[] = {"", "dumb", "unknown"};

struct TerminalState {
    int fd = NoFd;
    bool outputBroken = false;      // a write failed (hangup): output is dropped
    bool plain = false;             // rows as text, no escape sequences
    bool changedSinceRows = false;  // plain: cells changed since the rows were shown
    // The part of the screen that the terminal shows: all of it, or what
    // fits in a smaller terminal, from the row below `top` on.
    int columns = ScreenColumns;
    int rows = ScreenRows;
    int top = 0;
    // Where the screen's cursor was last shown.
    int shownColumn = 1;
    int shownRow = 1;
    int lastAttribute = NoAttribute;
    // Where the terminal's cursor stands after what was sent, if known, so
    // that a cell right after the last one needs no cursor move.
    int cursorColumn = 0;
    int cursorRow = 0;
    char output[OutputCapacity];
    size_t outputLength = 0;
    // Bytes read from the keyboard that belong to keys not yet handed out.
    char input[InputCapacity];
    size_t inputLength = 0;
};

TerminalState term;

// Set by SIGWINCH: the terminal's size has changed.
std::atomic<bool> Resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);
struct sigaction SavedWinch{};

void NoteResize(int) { Resized = true; }

void Flush() {
    size_t done = 0;
    while (done < term.outputLength && !term.outputBroken) {
        const ssize_t n = write(term.fd, term.output + done, term.outputLength - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            // A write cut short by a break signal: the terminal takes no more
            // (stopped by XOFF, say), and the next write would block again.
            if (done < term.outputLength && BreakPending()) term.outputBroken = true;
        } else if (n < 0 && errno == EINTR && !BreakPending()) {
            continue;
        } else {
            // EIO after a hangup, a break signal while the terminal took
            // nothing, or anything else: no more output goes to the terminal.
            term.outputBroken = true;
        }
    }
    term.outputLength = 0;
}

void Send(std::string_view bytes) {
    if (term.outputBroken) return;
    if (term.outputLength + bytes.size() > OutputCapacity) Flush();
    if (bytes.size() > OutputCapacity) return;  // never: sequences are short
    std::memcpy(term.output + term.outputLength, bytes.data(), bytes.size());
    term.outputLength += bytes.size();
}

// Moves the terminal's cursor to a cell of the screen in view.
void MoveCursor(int column, int row) {
    Send("\x1b[" + std::to_string(row - term.top) + ";" + std::to_string(column) + "H");
    term.cursorColumn = column;
    term.cursorRow = row;
}

void SetAttribute(uint8_t attribute) {
    if (term.lastAttribute == attribute) return;
    Send(SgrForAttribute(attribute));
    term.lastAttribute = attribute;
}

bool ValidPosition(int column, int row) {
    return column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows;
}

// Whether a cell of the screen is in the part that the terminal shows.
bool Visible(int column, int row) {
    return ValidPosition(column, row) && column <= term.columns && row > term.top && row <= term.top + term.rows;
}

// The rows above the view that keeps a screen row in it, moved as little as
// needed from where the view stands.
int TopShowing(int row) {
    if (row > term.top + term.rows) return row - term.rows;
    if (row <= term.top) return row - 1;
    return term.top;
}

void ReadSize() {
    winsize size{};
    if (ioctl(term.fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        term.columns = std::min<int>(size.ws_col, ScreenColumns);
        term.rows = std::min<int>(size.ws_row, ScreenRows);
    } else {
        term.columns = ScreenColumns;
        term.rows = ScreenRows;
    }
}

void SendCell(int column, int row, Cell cell) {
    if (column != term.cursorColumn || row != term.cursorRow) {
        MoveCursor(column, row);
    }
    SetAttribute(cell.attribute);
    const char32_t glyph = Cp437ToUnicode(cell.character);
    std::string utf8;
    AppendUtf8(utf8, glyph);
    Send(utf8);
    // Only an ASCII glyph is sure to take one column; after anything else,
    // or at the terminal's right edge, the cursor is placed anew for the
    // next cell.
    if (glyph < 0x80 && column < term.columns) {
        term.cursorColumn = column + 1;
    } else {
        term.cursorColumn = 0;
        term.cursorRow = 0;
    }
}

// The terminal cleared and every cell in view drawn again, the cursor where
// the screen's stands.
void Redraw() {
    term.lastAttribute = NoAttribute;
    SetAttribute(CellAt(1, 1).attribute);
    Send("\x1b[2J");
    MoveCursor(1, term.top + 1);
    for (int row = term.top + 1; row <= term.top + term.rows; ++row) {
        for (int column = 1; column <= term.columns; ++column) SendCell(column, row, CellAt(column, row));
    }
    if (Visible(term.shownColumn, term.shownRow)) MoveCursor(term.shownColumn, term.shownRow);
    Flush();
}

// Keeps the row of the screen's cursor in view: drawn anew when the view
// moves to it.
void FollowCursorRow() {
    const int top = TopShowing(term.shownRow);
    if (top == term.top) return;
    term.top = top;
    Redraw();
}

// After a resize: the view as large as the terminal, the cursor's row in it,
// and drawn anew.
void RedrawIfResized() {
    if (term.plain || !Resized.exchange(false)) return;
    ReadSize();
    term.top = 0;
    term.top = TopShowing(term.shownRow);
    Redraw();
}

// A plain terminal: the screen's rows as text, without their trailing
// blanks and without the blank rows at the bottom, when they changed since
// they were last shown.
void ShowRowsAsText() {
    if (!term.plain || !term.changedSinceRows) return;
    term.changedSinceRows = false;
    std::string text;
    size_t kept = 0;
    for (int row = 1; row <= ScreenRows; ++row) {
        std::string line;
        for (int column = 1; column <= ScreenColumns; ++column)
            line += static_cast<char>(CellAt(column, row).character);
        const size_t end = line.find_last_not_of(' ');
        text += Cp437ToUtf8(end == std::string::npos ? std::string() : line.substr(0, end + 1));
        text += '\n';
        if (end != std::string::npos) kept = text.size();
    }
    text.resize(kept);
    Send(text);
    Flush();
}

bool IsPlainTerminal() {
    const char* type = std::getenv("TERM");
    const std::string_view name = type == nullptr ? std::string_view() : std::string_view(type);
    return std::find(std::begin(PlainTerminalTypes), std::end(PlainTerminalTypes), name) !=
           std::end(PlainTerminalTypes);
}

// --- keyboard -------------------------------------------------------------

// Reads one byte into the input buffer, waiting at most waitMs (-1: without
// limit). Returns false on timeout, end of input or error, and when a break
// signal (SIGTERM, say) arrives, so that a key wait never outlasts it.
bool ReadByte(int waitMs) {
    if (term.inputLength >= InputCapacity) return false;
    for (;;) {
        pollfd p{term.fd, POLLIN, 0};
        const int ready = poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR && !BreakPending()) {
            RedrawIfResized();
            continue;
        }
        if (ready <= 0) return false;
        char byte;
        const ssize_t n = read(term.fd, &byte, 1);
        if (n < 0 && errno == EINTR && !BreakPending()) continue;
        if (n <= 0) return false;
        term.input[term.inputLength++] = byte;
        return true;
    }
}

void DropInput(size_t count) {
    std::memmove(term.input, term.input + count, term.inputLength - count);
    term.inputLength -= count;
}

// Decodes key presses from the input, reading as it needs, until one is a
// key. Returns its codes' count, or 0 when the input ended.
int ReadKeyCodes(uint8_t codes[2]) {
    for (;;) {
        if (term.inputLength == 0 && !ReadByte(-1)) return 0;
        const std::string_view bytes(term.input, term.inputLength);
        KeyDecode d = DecodeKey(bytes, false);
        if (d.status == KeyDecode::NeedMore && !ReadByte(KeySequenceWaitMs)) {
            d = DecodeKey(std::string_view(term.input, term.inputLength), true);
        }
        if (d.status == KeyDecode::NeedMore) continue;  // got a byte: decode again
        DropInput(static_cast<size_t>(d.used));
        if (d.status == KeyDecode::Key) {
            codes[0] = d.codes[0];
            codes[1] = d.codes[1];
            return d.count;
        }
    }
}

// The tty in raw mode for one read: every byte as typed, unechoed, Ctrl-C a
// byte rather than a signal. Output settings are left alone.
termios RawMode(termios mode) {
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

bool SetMode(const termios& mode) {
    for (;;) {
        if (tcsetattr(term.fd, TCSANOW, &mode) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// The controlling terminal; in a session without one, a handle of its own on
// the terminal that standard error is (the user that su switched to may not
// open the device itself). NoFd when there is neither.
int OpenScreenTerminal() {
    int fd;
    do {
        fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return fd;
    if (!isatty(STDERR_FILENO)) return NoFd;
    return fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
}

}  // namespace

bool TerminalOpen() {
    if (term.fd != NoFd) return true;
    const int fd = OpenScreenTerminal();
    if (fd < 0) return false;
    term = TerminalState{};
    term.fd = fd;
    term.plain = IsPlainTerminal();
    ReadSize();
    // Not restarted, so that a resize during a key wait is drawn at once.
    struct sigaction winch{};
    winch.sa_handler = NoteResize;
    sigemptyset(&winch.sa_mask);
    sigaction(SIGWINCH, &winch, &SavedWinch);
    Resized = false;
    return true;
}

void TerminalClearAll(uint8_t attribute) {
    if (term.fd == NoFd) return;
    term.changedSinceRows = true;
    if (term.plain) return;
    RedrawIfResized();
    SetAttribute(attribute);
    Send("\x1b[2J");
    if (Visible(1, 1)) {
        MoveCursor(1, 1);
    } else {
        term.cursorColumn = 0;
        term.cursorRow = 0;
    }
}

void TerminalShowCell(int column, int row, Cell cell) {
    if (term.fd == NoFd || !ValidPosition(column, row)) return;
    term.changedSinceRows = true;
    if (term.plain) return;
    RedrawIfResized();
    if (Visible(column, row)) SendCell(column, row, cell);
}

void TerminalBell() {
    if (term.fd == NoFd) return;
    Send("\a");
    Flush();
}

void TerminalShowCursor(int column, int row) {
    if (term.fd == NoFd || term.plain) return;
    RedrawIfResized();
    if (ValidPosition(column, row)) {
        term.shownColumn = column;
        term.shownRow = row;
        FollowCursorRow();
    }
    const bool there = column == term.cursorColumn && row == term.cursorRow;
    if (Visible(column, row) && !there) MoveCursor(column, row);
    Flush();
}

int TerminalReadKey(uint8_t codes[2]) {
    codes[0] = NoKeyCode;
    codes[1] = 0;
    if (term.fd == NoFd) return 1;
    ShowRowsAsText();
    RedrawIfResized();
    Flush();
    termios saved;
    const bool haveMode = tcgetattr(term.fd, &saved) == 0;
    if (haveMode) SetMode(RawMode(saved));
    const int count = ReadKeyCodes(codes);
    if (haveMode) SetMode(saved);
    if (count == 0) {
        codes[0] = NoKeyCode;
        return 1;
    }
    return count;
}

void TerminalClose(int column, int row) {
    if (term.fd == NoFd) return;
    if (term.plain) {
        ShowRowsAsText();
    } else {
        RedrawIfResized();
        if (ValidPosition(column, row)) {
            term.shownColumn = column;
            term.shownRow = row;
            FollowCursorRow();
            MoveCursor(std::min(column, term.columns), row);
        }
        Send("\x1b[0m");
        // Text after the cursor (a prompt's answer, the shell's prompt)
        // starts a line of its own; at the bottom the terminal scrolls.
        if (column != 1) Send("\r\n");
        Flush();
    }
    sigaction(SIGWINCH, &SavedWinch, nullptr);
    close(term.fd);
    term = TerminalState{};
}

}  // namespace platform
