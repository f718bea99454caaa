#include "platform/break_posix.h"
#include "platform/scan_codes.h"
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

// --- the real terminal, on a pseudo-terminal --------------------------------

// What the child reports back over a pipe.
struct ChildReport {
    bool opened;
    uint8_t codes[5][2];
    int counts[5];
    bool modeRestored;
    uint8_t afterHangup[2];
    int afterHangupCount;
};

// The key presses the parent types, one per read.
const char* const TypedKeys[5] = {"\x1b[A", "\x03", "\x1b[15~", "\xc3\xa9", "\x1b"};

bool SameLocalMode(const termios& a, const termios& b) {
    const tcflag_t bits = ICANON | ECHO | ISIG | IEXTEN;
    return (a.c_lflag & bits) == (b.c_lflag & bits) && (a.c_iflag & ICRNL) == (b.c_iflag & ICRNL);
}

void WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        size -= static_cast<size_t>(n);
    }
}

[[noreturn]] void RunChild(int reportFd, int stdoutFd) {
    signal(SIGHUP, SIG_IGN);  // the parent hangs up on purpose
    alarm(20);                // never outlive a broken parent
    dup2(stdoutFd, STDOUT_FILENO);
    close(stdoutFd);

    ChildReport report{};
    report.opened = TerminalOpen();
    TerminalClearAll(0x1E);
    TerminalShowCell(3, 2, Cell{0xC9, 0x1E});  // ╔
    TerminalShowCell(4, 2, Cell{'A', 0x1E});
    TerminalShowCell(5, 2, Cell{'B', 0x4F});
    TerminalShowCell(6, 2, Cell{1, 0x4F});  // ☺
    TerminalShowCursor(7, 2);

    termios before{};
    tcgetattr(STDIN_FILENO, &before);
    for (int i = 0; i < 5; ++i) {
        WriteAll(reportFd, "r", 1);  // about to read key i
        report.counts[i] = TerminalReadKey(report.codes[i]);
    }
    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    report.modeRestored = (before.c_lflag & ICANON) != 0 && SameLocalMode(before, after);
    TerminalClose(7, 2);
    TerminalOpen();
    WriteAll(reportFd, "d", 1);  // done with keys; the parent hangs up now
    report.afterHangupCount = TerminalReadKey(report.afterHangup);
    TerminalClose(1, 1);
    WriteAll(reportFd, &report, sizeof report);
    _exit(0);
}

// Reads what the master has to give within waitMs.
void Drain(int master, std::string& out, int waitMs) {
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return;
        char buffer[512];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) return;
        out.append(buffer, static_cast<size_t>(n));
        waitMs = 0;
    }
}

bool ReadByteFrom(int fd, char expected) {
    char c = 0;
    ssize_t n;
    do n = read(fd, &c, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 && c == expected;
}

// Waits until the child's terminal is out of canonical mode (its read has
// begun); the master sees the terminal's settings.
bool WaitForRawMode(int master, std::string& out) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        termios mode{};
        if (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) == 0 && (mode.c_lflag & ECHO) == 0 &&
            (mode.c_lflag & ISIG) == 0) {
            return true;
        }
        Drain(master, out, 5);
    }
    return false;
}

size_t Count(const std::string& text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// Forks a child whose controlling terminal is a new pty (its master side in
// `master`), with a terminal type that moves the cursor whatever the test was
// started from. Returns as fork does.
pid_t ForkOnTerminal(int& master) {
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) setenv("TERM", "xterm", 1);
    return pid;
}

TEST(TerminalPosix, DrawsOnTheTerminalAndReadsKeysInRawMode) {
    int reportPipe[2];
    int stdoutPipe[2];
    ASSERT_EQ(pipe(reportPipe), 0);
    ASSERT_EQ(pipe(stdoutPipe), 0);
    int master = -1;
    const pid_t pid = ForkOnTerminal(master);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(reportPipe[0]);
        close(stdoutPipe[0]);
        RunChild(reportPipe[1], stdoutPipe[1]);
    }
    close(reportPipe[1]);
    close(stdoutPipe[1]);

    std::string shown;
    for (const char* key : TypedKeys) {
        ASSERT_TRUE(ReadByteFrom(reportPipe[0], 'r'));
        ASSERT_TRUE(WaitForRawMode(master, shown));
        WriteAll(master, key, std::string_view(key).size());
    }
    ASSERT_TRUE(ReadByteFrom(reportPipe[0], 'd'));
    Drain(master, shown, 200);
    close(master);  // hang up

    ChildReport report{};
    size_t got = 0;
    while (got < sizeof report) {
        const ssize_t n = read(reportPipe[0], reinterpret_cast<char*>(&report) + got, sizeof report - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(got, sizeof report);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_TRUE(report.opened);
    const std::vector<std::vector<uint8_t>> expected = {{0, ScanUp}, {3}, {0, 63}, {130}, {27}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(std::vector<uint8_t>(report.codes[i], report.codes[i] + report.counts[i]), expected[i])
            << TypedKeys[i];
    }
    EXPECT_TRUE(report.modeRestored);
    EXPECT_EQ(report.afterHangupCount, 1);
    EXPECT_EQ(report.afterHangup[0], 13);

    // Nothing went to standard output.
    char c;
    EXPECT_EQ(read(stdoutPipe[0], &c, 1), 0);
    close(stdoutPipe[0]);
    close(reportPipe[0]);

    // The screen went to the terminal, colours sent only when they changed.
    EXPECT_NE(shown.find("\x1b[0;93;44m\x1b[2J"), std::string::npos) << shown;
    EXPECT_EQ(Count(shown, "\x1b[0;93;44m"), 1u) << shown;
    EXPECT_EQ(Count(shown, "\x1b[0;97;41m"), 1u) << shown;
    EXPECT_NE(shown.find("\x1b[2;3H\xe2\x95\x94"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\xe2\x98\xba"), std::string::npos) << shown;
    // Closed with the cursor after text: the attributes reset, then the
    // start of the next line, where the shell's prompt goes.
    // (The pty's output processing may put a CR of its own before the LF.)
    const size_t closed = shown.rfind("\x1b[2;7H\x1b[0m");
    ASSERT_NE(closed, std::string::npos) << shown;
    const std::string after = shown.substr(closed + std::string_view("\x1b[2;7H\x1b[0m").size());
    EXPECT_TRUE(after == "\r\n" || after == "\r\r\n") << shown;
    // Keys were not echoed.
    EXPECT_EQ(shown.find("^["), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\xc3\xa9"), std::string::npos) << shown;
}

// As under su USER -c or setsid: a session of its own, without a controlling
// terminal, and the pty as one of the standard handles. The screen goes to
// standard error's terminal, and never to standard output's.
struct DetachedRun {
    bool opened = false;
    std::string shown;  // what the pty's master got
};

DetachedRun RunDetached(int ptyHandle) {
    DetachedRun run;
    int master = -1;
    int slave = -1;
    int reportPipe[2];
    int otherPipe[2];
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || pipe(reportPipe) != 0 || pipe(otherPipe) != 0) {
        ADD_FAILURE() << "no pty or pipe";
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        setsid();
        setenv("TERM", "xterm", 1);
        dup2(otherPipe[1], STDOUT_FILENO);
        dup2(otherPipe[1], STDERR_FILENO);
        dup2(slave, ptyHandle);
        const char opened = TerminalOpen() ? 'y' : 'n';
        TerminalShowCell(3, 2, Cell{'Q', 0x1E});
        TerminalClose(4, 2);
        WriteAll(reportPipe[1], &opened, 1);
        _exit(0);
    }
    close(slave);
    close(reportPipe[1]);
    close(otherPipe[1]);
    char opened = 0;
    EXPECT_EQ(read(reportPipe[0], &opened, 1), 1);
    run.opened = opened == 'y';
    Drain(master, run.shown, 200);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    char c;
    EXPECT_EQ(read(otherPipe[0], &c, 1), 0) << "nothing on the other handles";
    close(master);
    close(reportPipe[0]);
    close(otherPipe[0]);
    return run;
}

TEST(TerminalPosix, WithoutAControllingTerminalTheScreenGoesToStandardErrorsTerminal) {
    const DetachedRun onError = RunDetached(STDERR_FILENO);
    EXPECT_TRUE(onError.opened);
    EXPECT_NE(onError.shown.find("\x1b[2;3H\x1b[0;93;44mQ"), std::string::npos) << onError.shown;

    const DetachedRun onOutput = RunDetached(STDOUT_FILENO);
    EXPECT_FALSE(onOutput.opened);
    EXPECT_EQ(onOutput.shown, "");
}

// A terminal stopped by XOFF takes no output, so a flush blocks in its
// write; a break signal must end that write and let the run end.
TEST(TerminalPosix, ABreakSignalEndsAWriteToAStoppedTerminal) {
    int reportPipe[2];
    ASSERT_EQ(pipe(reportPipe), 0);
    int master = -1;
    const pid_t pid = ForkOnTerminal(master);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(reportPipe[0]);
        alarm(10);  // killed by SIGALRM if the write is never ended
        InstallBreakSignals();
        TerminalOpen();
        tcflow(STDIN_FILENO, TCOOFF);
        WriteAll(reportPipe[1], "s", 1);
        for (int round = 0; round < 50; ++round) {
            for (int row = 1; row <= 25; ++row) {
                for (int column = 1; column <= 80; ++column) {
                    TerminalShowCell(column, row, Cell{0xB0, static_cast<uint8_t>(round + column)});
                }
            }
        }
        TerminalClose(1, 1);
        _exit(0);
    }
    close(reportPipe[1]);
    ASSERT_TRUE(ReadByteFrom(reportPipe[0], 's'));
    usleep(300 * 1000);  // the child fills the terminal's buffer and blocks
    kill(pid, SIGTERM);

    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 500 && ended == 0; ++waited) {
        ended = waitpid(pid, &status, WNOHANG);
        if (ended == 0) usleep(10 * 1000);
    }
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(master);
    close(reportPipe[0]);
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not end after SIGTERM";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace platform
