/*
 * Reads a date from an environment variable, checks its form and range, and adds the weekday.
 * ReadPreviewDate keeps an unset variable apart from a malformed one, and
 * RefuseMalformedPreviewDate ends the program only for the latter. Each call reads the environment
 * again, as no result is kept here.
 */
#include "platform/preview_date.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/one_line_text.h"

namespace platform {
namespace {

constexpr std::string_view ProgramSeparator = ": ";
constexpr std::string_view PreviewDateProblem =
    " must be a date in the form YYYY-MM-DD, from 1980-01-01 to 2099-12-31; it is ";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// No bound is tested here: the caller must know that the text holds from + length characters. On
// failure value keeps the digits taken so far.
bool TakeNumber(std::string_view text, size_t from, size_t length, unsigned& value) {
    value = 0;
    for (size_t i = from; i < from + length; ++i) {
        if (!IsDigit(text[i])) return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysIn(unsigned month, unsigned year) {
    constexpr unsigned days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Sunday 0 ... Saturday 6, for a date of the Gregorian calendar.
uint8_t DayOfWeek(unsigned year, unsigned month, unsigned day) {
    constexpr unsigned offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // last. 2000-01-01 gives 1999 + 499 - 19 + 4 + 0 + 1 = 2484, and 2484 % 7 = 6, a Saturday.
    if (month < 3) year -= 1;
    return static_cast<uint8_t>((year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7);
}

}  // namespace

bool ParsePreviewDate(std::string_view text, DosDate& date) {
    unsigned year, month, day;
    // The length comes first, since the indexing here and in TakeNumber relies on it.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    if (!TakeNumber(text, 0, 4, year) || !TakeNumber(text, 5, 2, month) || !TakeNumber(text, 8, 2, day)) return false;
    if (year < FirstDosYear || year > LastDosYear || month < 1 || month > 12) return false;
    // Needs the month check above, because DaysIn indexes its table by month - 1.
    if (day < 1 || day > DaysIn(month, year)) return false;
    date = DosDate{static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day),
                   DayOfWeek(year, month, day)};
    return true;
}

PreviewDate ReadPreviewDate() {
    PreviewDate preview{PreviewState::Unset, DosDate{}};
    const char* value = std::getenv(PreviewDateVariable);
    if (value == nullptr) return preview;
    // A variable set to an empty value is Malformed, not Unset.
    preview.state = ParsePreviewDate(value, preview.date) ? PreviewState::Valid : PreviewState::Malformed;
    return preview;
}

void RefuseMalformedPreviewDate(std::string_view programName) {
    if (ReadPreviewDate().state != PreviewState::Malformed) return;
    const std::string line = std::string(programName) + std::string(ProgramSeparator) +
                             std::string(PreviewDateVariable) + std::string(PreviewDateProblem) + "\"" +
                             EscapedForOneLine(std::getenv(PreviewDateVariable)) + "\"\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::exit(PreviewDateExitCode);
}

}  // namespace platform
