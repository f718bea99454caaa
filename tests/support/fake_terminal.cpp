/*
 * One FakeState behind Fake() joins the two halves of the fake: the Terminal calls made by the
 * code under test write to it and take keys from it, while the FakeTerminal calls let a test
 * prepare it and look at it. Screen positions come in 1-based and are lowered by one where the
 * cell array is indexed. The state lives as long as the test program, so a test that needs a blank
 * terminal calls FakeTerminalReset first.
 */
#include "fake_terminal.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/terminal.h"

namespace platform {
namespace {

constexpr Cell BlankCell{' ', ColorLightGray};
constexpr uint8_t EnterCode = 13;

struct KeyPress {
    uint8_t codes[2];
    int count;
};

struct FakeState {
    bool present = true;
    int bells = 0;
    int clears = 0;
    FakeCursor cursor{0, 0};
    bool closed = false;
    std::array<std::array<Cell, ScreenColumns>, ScreenRows> cells{};
    std::deque<KeyPress> keys;
};

FakeState& Fake() {
    // Built on first use. The cells need the fill because FakeState's own initializer leaves them
    // zeroed, not as blanks in light gray.
    static FakeState state = [] {
        FakeState s;
        for (auto& row : s.cells) row.fill(BlankCell);
        return s;
    }();
    return state;
}

bool OnScreen(int column, int row) { return column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows; }

}  // namespace

void FakeTerminalReset(bool present) {
    FakeState& f = Fake();
    f = FakeState{};
    f.present = present;
    for (auto& row : f.cells) row.fill(BlankCell);
}

void FakeTerminalTypeKeys(std::initializer_list<uint8_t> codes) {
    for (auto it = codes.begin(); it != codes.end(); ++it) {
        if (*it != 0) {
            Fake().keys.push_back(KeyPress{{*it, 0}, 1});
            continue;
        }
        if (it + 1 == codes.end()) {
            std::fprintf(stderr, "FakeTerminalTypeKeys: 0 without a scan code\n");
            std::abort();
        }
        // Steps over the scan code, which would otherwise be queued as a press of its own: {0, 72,
        // 13} becomes {0, 72} with count 2, then {13} with count 1.
        ++it;
        Fake().keys.push_back(KeyPress{{0, *it}, 2});
    }
}

int FakeTerminalPendingKeys() { return static_cast<int>(Fake().keys.size()); }
int FakeTerminalBells() { return Fake().bells; }
int FakeTerminalClears() { return Fake().clears; }
FakeCursor FakeTerminalCursor() { return Fake().cursor; }
bool FakeTerminalClosed() { return Fake().closed; }

Cell FakeTerminalCellAt(int column, int row) {
    if (!OnScreen(column, row)) return BlankCell;
    return Fake().cells[row - 1][column - 1];
}

// --- terminal.h ------------------------------------------------------------

bool TerminalOpen() { return Fake().present; }

void TerminalClearAll(uint8_t attribute) {
    ++Fake().clears;
    for (auto& row : Fake().cells) row.fill(Cell{' ', attribute});
}

void TerminalShowCell(int column, int row, Cell cell) {
    // A position off the screen is dropped; column 0 would otherwise index cell -1.
    if (OnScreen(column, row)) Fake().cells[row - 1][column - 1] = cell;
}

void TerminalBell() { ++Fake().bells; }

void TerminalShowCursor(int column, int row) { Fake().cursor = {column, row}; }

int TerminalReadKey(uint8_t codes[2]) {
    FakeState& f = Fake();
    // Answers without waiting, and without a terminal the typed keys stay queued. codes[1] is not
    // written here; the returned 1 says that codes[0] alone counts.
    if (!f.present || f.keys.empty()) {
        codes[0] = EnterCode;
        return 1;
    }
    const KeyPress press = f.keys.front();
    f.keys.pop_front();
    codes[0] = press.codes[0];
    codes[1] = press.codes[1];
    return press.count;
}

void TerminalClose(int column, int row) {
    Fake().cursor = {column, row};
    Fake().closed = true;
}

}  // namespace platform
