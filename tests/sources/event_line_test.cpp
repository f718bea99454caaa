/*
 * Checks how a four-digit key of month and day is taken apart, and the table of month lengths
 * behind it. No year is known, so February has 29 days throughout.
 */
#include "sources/event_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace sources {
namespace {

TEST(KeyDateTest, FourDigitsOfADayThatExistsInALeapYear) {
    const struct {
        std::string_view key;
        bool date;
        uint16_t month;
        uint16_t day;
    } cases[] = {
        {"0704", true, 7, 4},   {"0101", true, 1, 1},  {"1231", true, 12, 31}, {"0229", true, 2, 29},
        {"0230", false, 0, 0},  {"0431", false, 0, 0}, {"0700", false, 0, 0},  {"0001", false, 0, 0},
        {"1301", false, 0, 0},  {"07 4", false, 0, 0}, {"07a4", false, 0, 0},  {"070", false, 0, 0},
        {"07041", false, 0, 0}, {"", false, 0, 0},
    };
    // Month and day are compared only for valid keys; what a refused key leaves in them is not
    // fixed here. 0230 and 0431 fail on the month's length, 07041 on its own.
    for (const auto& c : cases) {
        uint16_t month = 0;
        uint16_t day = 0;
        EXPECT_EQ(KeyDate(c.key, month, day), c.date) << c.key;
        if (c.date) {
            EXPECT_EQ(month, c.month) << c.key;
            EXPECT_EQ(day, c.day) << c.key;
        }
    }
}

TEST(DaysInMonthTest, FebruaryHas29AndNumbersOutsideTheYearNone) {
    EXPECT_EQ(DaysInMonth(2), 29);
    EXPECT_EQ(DaysInMonth(4), 30);
    EXPECT_EQ(DaysInMonth(12), 31);
    // A length of 0 leaves no valid day for such a month.
    EXPECT_EQ(DaysInMonth(0), 0);
    EXPECT_EQ(DaysInMonth(13), 0);
}

}  // namespace
}  // namespace sources
