// The console terminal. Its cases need a console and skip without one; the
// Windows tests run this program a second time on a terminal of its own for
// them (wine gives a program started on a terminal a console there), with
// TQ_REQUIRE_CONSOLE set, which makes a missing console a failure. The case
// for a process without a console skips when there is one.
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/break_check.h"
#include "platform/break_win32.h"
#include "platform/dos_services.h"

namespace platform {
namespace {

HANDLE OpenConsole(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       0, nullptr);
}

bool HaveConsole() {
    const HANDLE out = OpenConsole(L"CONOUT$");
    if (out == INVALID_HANDLE_VALUE) return false;
    CONSOLE_SCREEN_BUFFER_INFO info;
    const bool have = GetConsoleScreenBufferInfo(out, &info) != FALSE;
    ::CloseHandle(out);
    return have;
}

INPUT_RECORD KeyEvent(bool down, WORD virtualKey, WORD scanCode, wchar_t character, WORD repeat = 1, DWORD state = 0) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    key.bKeyDown = down;
    key.wRepeatCount = repeat;
    key.wVirtualKeyCode = virtualKey;
    key.wVirtualScanCode = scanCode;
    key.uChar.UnicodeChar = character;
    key.dwControlKeyState = state;
    return record;
}

class NoConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (HaveConsole()) GTEST_SKIP() << "this process has a console";
    }
};

TEST_F(NoConsoleTest, NothingIsShownAndAKeyReadReturnsAtOnce) {
    EXPECT_FALSE(TerminalOpen());
    TerminalClearAll(0x17);
    TerminalShowCell(1, 1, Cell{'A', 0x1F});
    TerminalBell();
    TerminalShowCursor(2, 2);
    const auto start = std::chrono::steady_clock::now();
    uint8_t codes[2] = {0, 0};
    EXPECT_EQ(TerminalReadKey(codes), 1);
    EXPECT_EQ(codes[0], 13);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    TerminalClose(1, 1);
}

// A console: the screen's cells are read back from the console's buffer at
// the window's top-left cell, where the terminal puts the screen.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveConsole()) {
            if (std::getenv("TQ_REQUIRE_CONSOLE") != nullptr) FAIL() << "no console, though one is required";
            GTEST_SKIP() << "no console: run this program on a terminal";
        }
        out_ = OpenConsole(L"CONOUT$");
        in_ = OpenConsole(L"CONIN$");
        CONSOLE_SCREEN_BUFFER_INFO info;
        GetConsoleScreenBufferInfo(out_, &info);
        ASSERT_GE(info.dwSize.X, ScreenColumns);
        ASSERT_GE(info.dwSize.Y - info.srWindow.Top, ScreenRows) << "the window stands too low in the buffer";
        origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
        FlushConsoleInputBuffer(in_);
        ASSERT_TRUE(TerminalOpen());
    }

    void TearDown() override {
        if (out_ == nullptr) return;
        TerminalClose(1, 1);
        ::CloseHandle(out_);
        ::CloseHandle(in_);
    }

    CHAR_INFO CellOnConsole(int column, int row) {
        CHAR_INFO cell{};
        SMALL_RECT region{static_cast<SHORT>(origin_.X + column - 1), static_cast<SHORT>(origin_.Y + row - 1),
                          static_cast<SHORT>(origin_.X + column - 1), static_cast<SHORT>(origin_.Y + row - 1)};
        ReadConsoleOutputW(out_, &cell, COORD{1, 1}, COORD{0, 0}, &region);
        return cell;
    }

    COORD CursorOnScreen() {
        CONSOLE_SCREEN_BUFFER_INFO info;
        GetConsoleScreenBufferInfo(out_, &info);
        return COORD{static_cast<SHORT>(info.dwCursorPosition.X - origin_.X + 1),
                     static_cast<SHORT>(info.dwCursorPosition.Y - origin_.Y + 1)};
    }

    void Type(std::vector<INPUT_RECORD> records) {
        DWORD written = 0;
        ASSERT_TRUE(WriteConsoleInputW(in_, records.data(), static_cast<DWORD>(records.size()), &written));
        ASSERT_EQ(written, records.size());
    }

    std::vector<uint8_t> ReadKeyCodes() {
        uint8_t codes[2] = {0xEE, 0xEE};
        const int count = TerminalReadKey(codes);
        return std::vector<uint8_t>(codes, codes + count);
    }

    HANDLE out_ = nullptr;
    HANDLE in_ = nullptr;
    COORD origin_{0, 0};
};

TEST_F(ConsoleTest, CellsAreTheConsolesCellsInDosColours) {
    TerminalClearAll(0x17);  // light gray on blue
    for (int row : {1, 25}) {
        for (int column : {1, 80}) {
            const CHAR_INFO cell = CellOnConsole(column, row);
            EXPECT_EQ(cell.Char.UnicodeChar, L' ') << column << "," << row;
            EXPECT_EQ(cell.Attributes, 0x17) << column << "," << row;
        }
    }
    EXPECT_EQ(CursorOnScreen().X, 1);
    EXPECT_EQ(CursorOnScreen().Y, 1);

    TerminalShowCell(1, 1, Cell{0xC9, 0x1F});    // ╔ white on blue
    TerminalShowCell(80, 25, Cell{'A', 0x4E});   // yellow on red
    TerminalShowCell(40, 12, Cell{1, 0x0A});     // the smiley, light green
    TerminalShowCell(41, 12, Cell{0x82, 0x70});  // é, black on light gray
    TerminalShowCursor(5, 3);

    EXPECT_EQ(CellOnConsole(1, 1).Char.UnicodeChar, L'\u2554');
    EXPECT_EQ(CellOnConsole(1, 1).Attributes, 0x1F);
    EXPECT_EQ(CellOnConsole(80, 25).Char.UnicodeChar, L'A');
    EXPECT_EQ(CellOnConsole(80, 25).Attributes, 0x4E);
    EXPECT_EQ(CellOnConsole(40, 12).Char.UnicodeChar, L'\u263A');
    EXPECT_EQ(CellOnConsole(40, 12).Attributes, 0x0A);
    EXPECT_EQ(CellOnConsole(41, 12).Char.UnicodeChar, L'\u00E9');
    EXPECT_EQ(CellOnConsole(41, 12).Attributes, 0x70);
    EXPECT_EQ(CellOnConsole(2, 1).Attributes, 0x17) << "cells between them are left alone";
    EXPECT_EQ(CursorOnScreen().X, 5);
    EXPECT_EQ(CursorOnScreen().Y, 3);
}

TEST_F(ConsoleTest, TheBellShowsNothingAndTheCloseLeavesTheCursor) {
    TerminalClearAll(0x07);
    TerminalShowCell(3, 2, Cell{'x', 0x07});
    TerminalShowCursor(3, 2);
    TerminalBell();
    EXPECT_EQ(CellOnConsole(3, 2).Char.UnicodeChar, L'x');
    EXPECT_EQ(CursorOnScreen().X, 3);
    EXPECT_EQ(CursorOnScreen().Y, 2);

    TerminalShowCell(10, 20, Cell{'z', 0x0E});
    TerminalClose(1, 24);
    EXPECT_EQ(CellOnConsole(10, 20).Char.UnicodeChar, L'z') << "cells not yet sent go out at the close";
    EXPECT_EQ(CursorOnScreen().X, 1);
    EXPECT_EQ(CursorOnScreen().Y, 24);
}

TEST_F(ConsoleTest, KeysComeFromConsoleInputWithTheirDosCodes) {
    DWORD modeBefore = 0;
    GetConsoleMode(in_, &modeBefore);
    Type({KeyEvent(true, VK_SHIFT, 0x2A, 0), KeyEvent(true, 'A', 0x1E, L'A', 1, SHIFT_PRESSED),
          KeyEvent(false, 'A', 0x1E, L'A'), KeyEvent(true, VK_UP, 0x48, 0, 1, ENHANCED_KEY),
          KeyEvent(true, VK_F11, 0x57, 0), KeyEvent(true, VK_RETURN, 0x1C, L'\r', 2)});

    EXPECT_EQ(ReadKeyCodes(), (std::vector<uint8_t>{'A'}));
    EXPECT_EQ(ReadKeyCodes(), (std::vector<uint8_t>{0, 72}));
    EXPECT_EQ(ReadKeyCodes(), (std::vector<uint8_t>{0, 133}));
    EXPECT_EQ(ReadKeyCodes(), (std::vector<uint8_t>{13}));
    EXPECT_EQ(ReadKeyCodes(), (std::vector<uint8_t>{13})) << "a repeat count gives as many presses";

    // Ctrl-C typed while a key is read: the console hands it over as a key
    // (typed at any other time it is a signal). It is typed once the read
    // has switched the console's input processing off.
    std::thread typist([this] {
        DWORD mode = ENABLE_PROCESSED_INPUT;
        for (int i = 0; i < 500 && (mode & ENABLE_PROCESSED_INPUT); ++i) {
            Sleep(10);
            GetConsoleMode(in_, &mode);
        }
        if (!(mode & ENABLE_PROCESSED_INPUT)) Type({KeyEvent(true, 'C', 0x2E, 3, 1, LEFT_CTRL_PRESSED)});
    });
    EXPECT_EQ(ReadKeyCodes(), (std::vector<uint8_t>{3}));
    typist.join();
    EXPECT_FALSE(BreakPending());

    DWORD modeAfter = 0;
    GetConsoleMode(in_, &modeAfter);
    EXPECT_EQ(modeAfter, modeBefore) << "the console's input mode is put back after the read";
}

// The break cases run in a process of their own, since the break flag, once
// set, ends the process at its next file call: this program started again
// for one case of BreakChild, which gives its finding as its exit code.
constexpr wchar_t ChildVariable[] = L"TQ_BREAK_CHILD";

// Ctrl-C goes to every process of the console, this one too, and may reach
// it after the child has ended: from the first child on, this one lets it
// pass.
BOOL WINAPI IgnoreControl(DWORD) { return TRUE; }

int RunBreakChild(const char* caseName) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --gtest_filter=BreakChild.";
    for (const char* c = caseName; *c != '\0'; ++c) commandLine += static_cast<wchar_t>(*c);
    SetEnvironmentVariableW(ChildVariable, L"1");
    SetConsoleCtrlHandler(IgnoreControl, TRUE);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const BOOL started =
        CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(ChildVariable, nullptr);
    if (!started) return -1;
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, 20000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(process.hProcess, &code);
    } else {
        ::TerminateProcess(process.hProcess, 1);
        code = static_cast<DWORD>(-1);
    }
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    return static_cast<int>(code);
}

class BreakChild : public ::testing::Test {
protected:
    void SetUp() override {
        if (GetEnvironmentVariableW(ChildVariable, nullptr, 0) == 0) GTEST_SKIP() << "run by ConsoleTest";
        InstallBreakHandler();
    }

    static void WaitForTheFlag() {
        for (int i = 0; i < 200 && !BreakPending(); ++i) Sleep(10);
    }
};

TEST_F(BreakChild, CtrlCAndAFileCall) {
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    WaitForTheFlag();
    if (!BreakPending()) std::_Exit(1);
    DosHandle handle;
    OpenHandle("NUL", 0, handle);
    std::_Exit(2);
}

TEST_F(BreakChild, CtrlCAndAFileCallWithABreakHandler) {
    SetBreakHandler([] { std::_Exit(BreakPending() ? 3 : 42); });
    GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    WaitForTheFlag();
    int32_t position;
    MoveFilePointer(NoHandle, 0, SeekFromStart, position);
    std::_Exit(2);
}

TEST_F(ConsoleTest, CtrlCOutsideAKeyReadEndsTheRunAtItsNextFileCallWith255) {
    EXPECT_EQ(RunBreakChild("CtrlCAndAFileCall"), 255);
    EXPECT_EQ(RunBreakChild("CtrlCAndAFileCallWithABreakHandler"), 42)
        << "the break handler runs, the flag already cleared";
}

}  // namespace
}  // namespace platform
