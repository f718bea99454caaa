// Any text as the preview date: it is taken exactly when it is YYYY-MM-DD
// for a day of the Gregorian calendar from 1980-01-01 to 2099-12-31, and then
// gives that day and its weekday, as the standard library's calendar has
// them. An input whose first byte is odd is a date made of numbers (years
// 1970-2109, months 0-13, days 0-32), so that the edges are met often.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/preview_date.h"

namespace {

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
    if (!valid) return 0;
    const std::chrono::weekday weekday{std::chrono::sys_days{expected}};
    fuzz::Expect(date.year == static_cast<int>(expected.year()) &&
                     date.month == static_cast<unsigned>(expected.month()) &&
                     date.day == static_cast<unsigned>(expected.day()),
                 "the date taken is the one written");
    fuzz::Expect(date.dayOfWeek == weekday.c_encoding(), "the weekday is the calendar's (Sunday 0)");
    return 0;
}
