#include "platform/preview_date.h"
#include "platform/one_line_text.h"

#include <gtest/gtest.h>

namespace {

using platform::DosDate;
using platform::ParsePreviewDate;

struct DateCase {
    const char* text;
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t dayOfWeek;
};

TEST(PreviewDateTest, TakesEveryDateWithItsDayOfTheWeek) {
    const DateCase cases[] = {
        {"2024-07-04", 2024, 7, 4, 4},                                   // a Thursday
        {"2024-12-31", 2024, 12, 31, 2},                                 // the year's end, a Tuesday
        {"2025-01-01", 2025, 1, 1, 3},                                   // and the next day
        {"2024-02-29", 2024, 2, 29, 4},                                  // a leap day
        {"2000-02-29", 2000, 2, 29, 2},                                  // divisible by 400: a leap year
        {"2024-03-01", 2024, 3, 1, 5},   {"1980-01-01", 1980, 1, 1, 2},  // DOS's first day
        {"2099-12-31", 2099, 12, 31, 4},                                 // and its last
        {"2026-12-27", 2026, 12, 27, 0},                                 // a Sunday
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text);
        DosDate date{};
        ASSERT_TRUE(ParsePreviewDate(c.text, date));
        EXPECT_EQ(date.year, c.year);
        EXPECT_EQ(date.month, c.month);
        EXPECT_EQ(date.day, c.day);
        EXPECT_EQ(date.dayOfWeek, c.dayOfWeek);
    }
}

TEST(PreviewDateTest, RefusesWhatIsNoDateOfThatForm) {
    for (const char* text : {"2026-02-30", "2025-02-29", "2100-02-29",  "2024-04-31",  "2024-13-01",  "2024-00-10",
                             "2024-07-00", "2024-07-32", "1979-12-31",  "2100-01-01",  "2024-7-04",   "2024-07-4",
                             "24-07-04",   "2024/07/04", "2024-07-04 ", " 2024-07-04", "2024-07-04x", "20240704",
                             "",           "tomorrow",   "+024-07-04",  "2024-0a-04"}) {
        SCOPED_TRACE(text);
        DosDate date{9, 9, 9, 9};
        EXPECT_FALSE(ParsePreviewDate(text, date));
        EXPECT_EQ(date.year, 9);
    }
}

TEST(PreviewDateTest, AValueIsShownAsOnePlainLine) {
    const struct {
        const char* what;
        std::string value;
        std::string shown;
    } cases[] = {
        {"plain text", "tomorrow", "tomorrow"},
        {"printable UTF-8", "2024-07-04 caf\u00e9 \u20ac \U0001F600", "2024-07-04 caf\u00e9 \u20ac \U0001F600"},
        {"an ESC sequence", "\x1b[2J2024", "\\x1b[2J2024"},
        {"line ends and a tab", "a\nb\r\tc", "a\\x0ab\\x0d\\x09c"},
        {"DEL and a C1 control (CSI)", "a\x7f\u009b", "a\\x7f\\xc2\\x9b"},
        {"a lone high byte", "caf\xe9", "caf\\xe9"},
        {"a cut sequence", "\xe2\x82", "\\xe2\\x82"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"a NUL inside", std::string("a\0b", 3), "a\\x00b"},
        {"a backslash, which an escape could not be told from", "\\x1b", "\\x5cx1b"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::EscapedForOneLine(c.value), c.shown) << c.what;
}

}  // namespace
