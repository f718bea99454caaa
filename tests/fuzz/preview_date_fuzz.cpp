// Any text as the preview date: it is taken exactly when it is YYYY-MM-DD
// for a day of the Gregorian calendar from 1980-01-01 to 2099-12-31, and then
// gives that day and its weekday, as the standard library's calendar has
// them. An input whose first byte is odd is a date made of numbers (years
// 1970-2109, months 0-13, days 0-32), so that the edges are met often.
//
// A value refused is shown as one printable line that unescapes back to the
// value (\xNN the byte NN, every other character itself). An input whose
// second bit is set runs the refusal itself, in a child process (it ends
// the process), and checks the line it writes on standard error.
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_support.h"
#include "platform/one_line_text.h"
#include "platform/preview_date.h"

#ifdef __GLIBC__
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// The program whose refusal the line is, as its own start names it.
constexpr std::string_view ProgramName = "tqtoday";

constexpr std::chrono::year_month_day FirstDay{std::chrono::year{1980}, std::chrono::January, std::chrono::day{1}};
constexpr std::chrono::year_month_day LastDay{std::chrono::year{2099}, std::chrono::December, std::chrono::day{31}};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

unsigned Number(std::string_view digits) {
    unsigned value = 0;
    for (const char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

// The date the text names, when it has the form YYYY-MM-DD.
bool DateForm(std::string_view text, std::chrono::year_month_day& date) {
    if (text.size() != 10) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? text[i] != '-' : !IsDigit(text[i])) return false;
    }
    date = std::chrono::year_month_day{std::chrono::year{static_cast<int>(Number(text.substr(0, 4)))},
                                       std::chrono::month{Number(text.substr(5, 2))},
                                       std::chrono::day{Number(text.substr(8, 2))}};
    return true;
}

std::string MadeDate(const uint8_t* data) {
    const unsigned year = 1970 + (data[0] | data[1] << 8) % 140;
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, data[2] % 14u, data[3] % 33u);
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value a shown text stands for: each \xNN (two hex digits) is the
// byte NN, every other character itself. (A backslash that would read so is
// itself shown as \x5c.)
std::string Unescaped(std::string_view shown) {
    std::string value;
    for (size_t at = 0; at < shown.size(); ++at) {
        if (at + 4 <= shown.size() && shown[at] == '\\' && shown[at + 1] == 'x' && HexDigit(shown[at + 2]) >= 0 &&
            HexDigit(shown[at + 3]) >= 0) {
            value += static_cast<char>(HexDigit(shown[at + 2]) * 16 + HexDigit(shown[at + 3]));
            at += 3;
        } else {
            value += shown[at];
        }
    }
    return value;
}

// One line that prints: no control character (C0, DEL, C1 in UTF-8) and
// valid UTF-8, which a terminal or a log shows as it stands.
bool PrintsAsOneLine(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c < 0x80) continue;
        const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (c == 0xC2 && second < 0xA0) return false;  // C1 controls
        i += length - 1;
    }
    return true;
}

void ExpectShown(std::string_view shown, std::string_view value) {
    fuzz::Expect(PrintsAsOneLine(shown), "a value is shown as one printable line");
    fuzz::Expect(Unescaped(shown) == value, "the line unescapes back to the value");
}

#ifdef __GLIBC__
// The refusal run in a child with the value in the environment: its exit
// code and what it wrote on standard error.
std::pair<int, std::string> RefusalOf(const std::string& value) {
    int pipeEnds[2];
    fuzz::Expect(pipe(pipeEnds) == 0, "a pipe");
    const pid_t child = fork();
    fuzz::Expect(child >= 0, "a child");
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        setenv(platform::PreviewDateVariable, value.c_str(), 1);
        // Ends the child with the code exit was given, before the fuzzer's
        // own exit handler (made earlier, so run later) takes the exit for a
        // fault.
        on_exit([](int code, void*) { _exit(code); }, nullptr);
        platform::RefuseMalformedPreviewDate(ProgramName);
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string written;
    char block[4096];
    // The fuzzer's timer signal may interrupt the read and the wait: each is
    // tried again until it has its answer.
    for (ssize_t got; (got = read(pipeEnds[0], block, sizeof block)) != 0;) {
        if (got < 0) {
            fuzz::Expect(errno == EINTR, "the child's standard error can be read");
            continue;
        }
        written.append(block, static_cast<size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) fuzz::Expect(errno == EINTR, "the child can be waited for");
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, written};
}

void ExpectRefusalLine(const std::string& text) {
    const std::string value = text.substr(0, text.find('\0'));  // the environment holds no NUL
    platform::DosDate date{};
    const bool taken = platform::ParsePreviewDate(value, date);
    const auto [exitCode, written] = RefusalOf(value);
    if (taken) {
        fuzz::Expect(exitCode == 0 && written.empty(), "a date taken is not refused");
        return;
    }
    fuzz::Expect(exitCode == platform::PreviewDateExitCode, "a value refused ends the run with its own code");
    const std::string start = std::string(ProgramName) + ": " + platform::PreviewDateVariable + " must be ";
    const size_t open = written.find('"');
    fuzz::Expect(written.starts_with(start) && open != std::string::npos && written.ends_with("\"\n"),
                 "the refusal names the variable and quotes the value on one line");
    ExpectShown(std::string_view(written).substr(open + 1, written.size() - open - 3), value);
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool made = (data[0] & 1) != 0;
    if (made && size < 5) return 0;
    const std::string text = made ? MadeDate(data + 1) : std::string(reinterpret_cast<const char*>(data + 1), size - 1);

    std::chrono::year_month_day expected;
    const bool valid = DateForm(text, expected) && expected.ok() && expected >= FirstDay && expected <= LastDay;
    platform::DosDate date{};
    fuzz::Expect(platform::ParsePreviewDate(text, date) == valid,
                 "a preview date is taken exactly when it exists and lies from 1980 to 2099");
    if (!valid) {
        ExpectShown(platform::EscapedForOneLine(text), text);
#ifdef __GLIBC__
        if ((data[0] & 2) != 0) ExpectRefusalLine(text);
#endif
        return 0;
    }
    const std::chrono::weekday weekday{std::chrono::sys_days{expected}};
    fuzz::Expect(date.year == static_cast<int>(expected.year()) &&
                     date.month == static_cast<unsigned>(expected.month()) &&
                     date.day == static_cast<unsigned>(expected.day()),
                 "the date taken is the one written");
    fuzz::Expect(date.dayOfWeek == weekday.c_encoding(), "the weekday is the calendar's (Sunday 0)");
    return 0;
}
