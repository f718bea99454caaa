/*
 * Checks ParsePreviewDate against two tables, one of texts it must take and one it must refuse. A
 * taken text has the exact ten-character form year-month-day, and the result must also hold the
 * weekday, counted from Sunday as 0. The refused texts are days that don't exist, years just
 * outside 1980 to 2099, and near misses in length, separators, digits or blanks.
 */
#include "platform/preview_date.h"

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
        // A refusal ends the test here, as the fields of a date that was never parsed would tell
        // nothing.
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
        // The 9s make a stray write visible: a refused text must leave the year at 9, even where
        // the year itself reads well, as in 2026-02-30.
        DosDate date{9, 9, 9, 9};
        EXPECT_FALSE(ParsePreviewDate(text, date));
        EXPECT_EQ(date.year, 9);
    }
}

}  // namespace
