/*
 * Checks the date key of two digits each for month and day, and the month file's name, both taken
 * from the fake system date that ResetDay sets.
 */
#include "sources/today_key.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/day_fixture.h"

namespace sources {
namespace {

// Two is a minimum width and not a limit: 9 becomes 09, while 100 and 65535 keep all their digits.
TEST(TwoDigitsTest, PadsOneDigitOnlyAndKeepsLongerNumbersWhole) {
    const struct {
        uint16_t value;
        const char* digits;
    } cases[] = {
        {0, "00"}, {1, "01"}, {9, "09"}, {10, "10"}, {12, "12"}, {31, "31"}, {99, "99"}, {100, "100"}, {65535, "65535"},
    };
    for (const auto& c : cases) EXPECT_EQ(TwoDigits(c.value), c.digits) << c.value;
}

struct DateCase {
    uint8_t month;
    uint8_t day;
    uint8_t dayOfWeek;
    const char* key;
    const char* fileName;
};

class TodayKeyTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(TodayKeyTest, KeyAndMonthFileFollowTheSystemDate) {
    const DateCase& c = GetParam();
    dayfixture::ResetDay(c.month, c.day, c.dayOfWeek);
    // Both globals are emptied after ResetDay, so the date checked below can only be what
    // MakeTodayKey fetched and stored.
    TodayKey.Clear();
    CurrentDate = Date{};

    const std::string key = MakeTodayKey();
    TodayKey.Assign(key);

    EXPECT_EQ(key, c.key);
    EXPECT_EQ(MonthFileName(), c.fileName);
    EXPECT_EQ(CurrentDate.Month, c.month);
    EXPECT_EQ(CurrentDate.Day, c.day);
    EXPECT_EQ(CurrentDate.DayOfWeek, c.dayOfWeek);
}

// The one-digit dates show the padding, as in 0101 and 0909, and 0229 shows that the leap day gets
// a key like any other.
INSTANTIATE_TEST_SUITE_P(
    Dates, TodayKeyTest,
    ::testing::Values(DateCase{1, 1, 1, "0101", "TODAY.JAN"}, DateCase{12, 31, 2, "1231", "TODAY.DEC"},
                      DateCase{9, 9, 1, "0909", "TODAY.SEP"}, DateCase{10, 10, 4, "1010", "TODAY.OCT"},
                      DateCase{2, 29, 4, "0229", "TODAY.FEB"}, DateCase{7, 4, 0, "0704", "TODAY.JUL"},
                      DateCase{11, 30, 6, "1130", "TODAY.NOV"}));

TEST(MonthFileNameTest, EveryMonthHasItsOwnFile) {
    const char* const names[] = {"TODAY.JAN", "TODAY.FEB", "TODAY.MAR", "TODAY.APR", "TODAY.MAY", "TODAY.JUN",
                                 "TODAY.JUL", "TODAY.AUG", "TODAY.SEP", "TODAY.OCT", "TODAY.NOV", "TODAY.DEC"};
    // Months count from 1 and the array from 0, hence month - 1 below.
    for (uint8_t month = 1; month <= 12; ++month) {
        dayfixture::ResetDay(month, 15, 3);
        EXPECT_EQ(MonthFileName(), names[month - 1]) << "month " << int{month};
    }
}

}  // namespace
}  // namespace sources
