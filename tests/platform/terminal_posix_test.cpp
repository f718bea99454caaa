#include "platform/terminal.h"
#include "platform/terminal_codes.h"

#include <gtest/gtest.h>

#include <chrono>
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

using namespace std::string_literals;

struct KeyCase {
    std::string bytes;
    std::vector<uint8_t> codes;
};

// Every key the decoder knows, with the codes a DOS program gets for it.
const KeyCase Keys[] = {
    {"\x1b[A", {0, ScanUp}},        {"\x1b[B", {0, ScanDown}},
    {"\x1b[C", {0, ScanRight}},     {"\x1b[D", {0, ScanLeft}},
    {"\x1b[H", {0, ScanHome}},      {"\x1b[F", {0, ScanEnd}},
    {"\x1bOA", {0, ScanUp}},        {"\x1bOH", {0, ScanHome}},
    {"\x1bOF", {0, ScanEnd}},       {"\x1bOP", {0, 59}},
    {"\x1bOQ", {0, 60}},            {"\x1bOR", {0, 61}},
    {"\x1bOS", {0, 62}},            {"\x1b[1~", {0, ScanHome}},
    {"\x1b[2~", {0, ScanInsert}},   {"\x1b[3~", {0, ScanDelete}},
    {"\x1b[4~", {0, ScanEnd}},      {"\x1b[5~", {0, ScanPageUp}},
    {"\x1b[6~", {0, ScanPageDown}}, {"\x1b[7~", {0, ScanHome}},
    {"\x1b[8~", {0, ScanEnd}},      {"\x1b[11~", {0, 59}},
    {"\x1b[12~", {0, 60}},          {"\x1b[13~", {0, 61}},
    {"\x1b[14~", {0, 62}},          {"\x1b[15~", {0, 63}},
    {"\x1b[17~", {0, 64}},          {"\x1b[18~", {0, 65}},
    {"\x1b[19~", {0, 66}},          {"\x1b[20~", {0, 67}},
    {"\x1b[21~", {0, 68}},          {"\x1b[23~", {0, 133}},
    {"\x1b[24~", {0, 134}},         {"\x1b[[A", {0, 59}},
    {"\x1b[[E", {0, 63}},           {"\x1b[1;5A", {0, ScanUp}},
    {"\x1b[5;2~", {0, ScanPageUp}}, {"\x1b[Z", {0, ScanShiftTab}},
    {"\r", {13}},                   {"\n", {13}},
    {"\x7f", {8}},                  {"\b", {8}},
    {"\x03", {3}},                  {"\x1a", {26}},
    {"a", {'a'}},                   {"~", {'~'}},
    {"\0"s, {0, 3}},                {"\xc3\xa9", {130}},     // é
    {"\xe2\x96\x91", {176}},        {"\xc2\xa0", {255}},     // ░, nbsp
    {"\xe2\x82\xac", {'?'}},        {"\xf0\x9f\x98\x80", {'?'}},  // not in CP437
};

std::vector<uint8_t> CodesOf(const KeyDecode& d) {
    return std::vector<uint8_t>(d.codes, d.codes + d.count);
}

TEST(DecodeKey, KnownKeysGiveDosCodes) {
    for (const KeyCase& k : Keys) {
        const KeyDecode d = DecodeKey(k.bytes, false);
        ASSERT_EQ(d.status, KeyDecode::Key) << k.bytes;
        EXPECT_EQ(CodesOf(d), k.codes) << k.bytes;
        EXPECT_EQ(d.used, static_cast<int>(k.bytes.size())) << k.bytes;
    }
}

TEST(DecodeKey, LeavesTheNextKeysBytesAlone) {
    for (const KeyCase& k : Keys) {
        const KeyDecode d = DecodeKey(k.bytes + "\x1b[B", false);
        ASSERT_EQ(d.status, KeyDecode::Key) << k.bytes;
        EXPECT_EQ(CodesOf(d), k.codes) << k.bytes;
        EXPECT_EQ(d.used, static_cast<int>(k.bytes.size())) << k.bytes;
    }
}

TEST(DecodeKey, WaitsForTheRestOfASequence) {
    for (const KeyCase& k : Keys) {
        for (size_t n = 1; n < k.bytes.size(); ++n) {
            EXPECT_EQ(DecodeKey(k.bytes.substr(0, n), false).status,
                      KeyDecode::NeedMore)
                << k.bytes << " cut to " << n;
        }
    }
}

TEST(DecodeKey, SequenceCutShortByTimeout) {
    const KeyCase cases[] = {
        {"\x1b", {27}},      {"\x1b[", {27}},   {"\x1b[1", {27}},
        {"\x1b[15;", {27}},  {"\x1bO", {27}},   {"\x1b[[", {27}},
    };
    for (const KeyCase& k : cases) {
        const KeyDecode d = DecodeKey(k.bytes, true);
        ASSERT_EQ(d.status, KeyDecode::Key) << k.bytes;
        EXPECT_EQ(CodesOf(d), k.codes) << k.bytes;
        // Only the ESC is taken; what followed it is read as keys of its own.
        EXPECT_EQ(d.used, 1) << k.bytes;
    }
    const KeyDecode partial = DecodeKey("\xe2\x96", true);
    EXPECT_EQ(CodesOf(partial), std::vector<uint8_t>{'?'});
    EXPECT_EQ(partial.used, 2);
}

TEST(DecodeKey, EscapeBeforeAnOrdinaryByteIsTheEscKey) {
    for (std::string bytes : {"\x1bx"s, "\x1b\x1b"s, "\x1b\r"s}) {
        const KeyDecode d = DecodeKey(bytes, false);
        ASSERT_EQ(d.status, KeyDecode::Key);
        EXPECT_EQ(CodesOf(d), std::vector<uint8_t>{27});
        EXPECT_EQ(d.used, 1);
    }
}

TEST(DecodeKey, UnknownSequencesAreDroppedWhole) {
    const std::string cases[] = {"\x1b[99~", "\x1b[?1;2c", "\x1bOx",
                                 "\x1b[[Z", "\x1b[25~"};
    for (const std::string& bytes : cases) {
        const KeyDecode d = DecodeKey(bytes + "a", false);
        EXPECT_EQ(d.status, KeyDecode::Ignore) << bytes;
        EXPECT_EQ(d.used, static_cast<int>(bytes.size())) << bytes;
    }
    // A sequence that never ends is no key either.
    const std::string endless = "\x1b[" + std::string(40, '1');
    EXPECT_EQ(DecodeKey(endless, false).status, KeyDecode::Ignore);
}

TEST(DecodeKey, BytesThatAreNotUtf8ReadAsQuestionMark) {
    const struct {
        std::string bytes;
        int used;
    } cases[] = {{"\x80", 1},         {"\xff", 1},         {"\xc0", 1},
                 {"\xc3x", 1},        {"\xe2\x96x", 2},
                 {"\xe0\x80\x80", 3},  // overlong NUL
                 {"\xed\xa0\x80", 3}};  // surrogate
    for (const auto& c : cases) {
        const KeyDecode d = DecodeKey(c.bytes, false);
        ASSERT_EQ(d.status, KeyDecode::Key) << c.bytes;
        EXPECT_EQ(CodesOf(d), std::vector<uint8_t>{'?'}) << c.bytes;
        EXPECT_EQ(d.used, c.used) << c.bytes;
    }
}

TEST(TerminalColours, DosColourNumbersMapToAnsi) {
    // black blue green cyan red magenta brown lightgray
    const uint8_t ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (uint8_t dos = 0; dos < 16; ++dos) {
        EXPECT_EQ(AnsiColor(dos), ansi[dos % 8]) << int(dos);
    }
}

TEST(TerminalColours, AttributeBecomesOneSgr) {
    const struct {
        uint8_t attribute;
        const char* sgr;
    } cases[] = {
        {0x07, "\x1b[0;37;40m"},  // light gray on black
        {0x1E, "\x1b[0;93;44m"},  // yellow on blue
        {0x4F, "\x1b[0;97;41m"},  // white on red
        {0x68, "\x1b[0;90;43m"},  // dark gray on brown
        {0x30, "\x1b[0;30;46m"},  // black on cyan
        {0x5D, "\x1b[0;95;45m"},  // light magenta on magenta
        {0x72, "\x1b[0;32;47m"},  // green on light gray
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SgrForAttribute(c.attribute), c.sgr) << int(c.attribute);
    }
}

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
const char* const TypedKeys[5] = {"\x1b[A", "\x03", "\x1b[15~", "\xc3\xa9",
                                  "\x1b"};

bool SameLocalMode(const termios& a, const termios& b) {
    const tcflag_t bits = ICANON | ECHO | ISIG | IEXTEN;
    return (a.c_lflag & bits) == (b.c_lflag & bits) &&
           (a.c_iflag & ICRNL) == (b.c_iflag & ICRNL);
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
    report.modeRestored =
        (before.c_lflag & ICANON) != 0 && SameLocalMode(before, after);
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
    do n = read(fd, &c, 1); while (n < 0 && errno == EINTR);
    return n == 1 && c == expected;
}

// Waits until the child's terminal is out of canonical mode (its read has
// begun); the master sees the terminal's settings.
bool WaitForRawMode(int master, std::string& out) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        termios mode{};
        if (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ICANON) == 0 &&
            (mode.c_lflag & ECHO) == 0 && (mode.c_lflag & ISIG) == 0) {
            return true;
        }
        Drain(master, out, 5);
    }
    return false;
}

size_t Count(const std::string& text, std::string_view part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(TerminalPosix, DrawsOnTheTerminalAndReadsKeysInRawMode) {
    int reportPipe[2];
    int stdoutPipe[2];
    ASSERT_EQ(pipe(reportPipe), 0);
    ASSERT_EQ(pipe(stdoutPipe), 0);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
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
        const ssize_t n = read(reportPipe[0],
                               reinterpret_cast<char*>(&report) + got,
                               sizeof report - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_EQ(got, sizeof report);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_TRUE(report.opened);
    const std::vector<std::vector<uint8_t>> expected = {
        {0, ScanUp}, {3}, {0, 63}, {130}, {27}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(std::vector<uint8_t>(report.codes[i],
                                       report.codes[i] + report.counts[i]),
                  expected[i])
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
    EXPECT_NE(shown.find("\x1b[2;7H\x1b[0m"), std::string::npos) << shown;
    // Keys were not echoed.
    EXPECT_EQ(shown.find("^["), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\xc3\xa9"), std::string::npos) << shown;
}

}  // namespace
}  // namespace platform
