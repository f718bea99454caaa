/*
 * Holds TakePlainLine, the quick way to take a line, against CheckLine, the full check. Random
 * lines show that a line taken the quick way has no findings and gives the same type, month, day
 * and weekday in both. The quick way is free to refuse a line, so a second test lists ordinary
 * entries that it has to take. Both build the facts about a line from the whole of its bytes.
 */
#include "tqcheck/plain_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "runtime/text_file.h"

namespace tqcheck {
namespace {

// The facts of a line as the reader gives them, for a line of CR LF.
runtime::LineFacts FactsOf(const std::string& bytes) {
    runtime::LineFacts facts;
    // The full length, even where AsRead hands on less, so that a cut line can be told from one
    // that just fits.
    facts.length = bytes.size();
    facts.endsWithCr = facts.lineFeedAfterCr = true;
    for (const char c : bytes) {
        facts.bareLineFeeds += c == '\n';
        // The cast is needed where char is signed: 0x80 would be negative there and would not
        // count as a high byte.
        facts.highBytes = facts.highBytes || static_cast<unsigned char>(c) >= 0x80;
        facts.nulBytes = facts.nulBytes || c == '\0';
    }
    return facts;
}

// Gives a view into the caller's string, which has to outlive it. The facts go on describing the
// whole line.
std::string_view AsRead(const std::string& bytes) { return std::string_view(bytes).substr(0, runtime::LineCapacity); }

template <typename Text>
char Pick(std::mt19937& random, const Text& from) {
    // Meant for string literals: std::size counts the closing NUL and both bounds of the
    // distribution are included, so size - 2 is the last real character. A character that is
    // repeated in the literal is drawn more often.
    return from[std::uniform_int_distribution<size_t>(0, std::size(from) - 2)(random)];
}

// A line near the plain ones: each column drawn from what it mostly holds
// and from what makes a finding, at lengths around those that matter.
std::string RandomLine(std::mt19937& random) {
    std::string line(1, Pick(random, "SBRSBRSBRsbX;"));
    const auto digits = [&](int value) {
        line += static_cast<char>('0' + value / 10);
        line += static_cast<char>('0' + value % 10);
    };
    // Five of the 14 values of the first draw (0, 3, 6, 9, 12) give July, the month most lines are
    // checked against; the others draw again from 0 to 13, which takes in two months that do not
    // exist.
    digits(std::uniform_int_distribution<int>(0, 13)(random) % 3 == 0
               ? 7
               : std::uniform_int_distribution<int>(0, 13)(random));
    digits(std::uniform_int_distribution<int>(0, 32)(random));
    // Spoils one of the four key characters in one line of eight. The slash and the colon are the
    // neighbours of 0 and 9 in ASCII, where a digit test that is off by one would show.
    if (random() % 8 == 0) line[1 + random() % 4] = Pick(random, "/:a \x01");
    for (int column = 0; column < 4; ++column) line += random() % 3 == 0 ? Pick(random, "19x\t") : ' ';
    line += Pick(random, "      0123456789CC");
    // An S or B entry fills up at 5 + 78 = 83 characters and a reminder at 10 + 78 = 88, so there
    // are lengths on both sides of each, as there are around the 255 that are read.
    const size_t lengths[] = {0, 3, 4, 5, 7, 8, 9, 10, 40, 82, 83, 84, 89, 90, 255, 256, 300};
    const size_t length = lengths[random() % std::size(lengths)];
    while (line.size() < length) line += Pick(random, "abcdefgh ijklmnop qrstuvwxyz ");
    // Shortens as well: ten columns are already filled, and a length of 3 leaves just the type and
    // half a key.
    line.resize(length);
    if (random() % 10 == 0 && !line.empty()) line[random() % line.size()] = Pick(random, "\n\x80\xC3\x82");
    if (random() % 40 == 0 && !line.empty()) line[random() % line.size()] = '\0';
    return line;
}

TEST(PlainLine, TakesALineOnlyWhenCheckLineFindsNothingAndTakesItSo) {
    // A fixed seed, so that a failing line comes up again on the next run.
    std::mt19937 random(1582);
    size_t plain = 0;
    constexpr size_t Lines = 200000;
    for (size_t i = 0; i < Lines; ++i) {
        const std::string bytes = RandomLine(random);
        runtime::LineFacts facts = FactsOf(bytes);
        if (random() % 20 == 0) facts.lineFeedAfterCr = false;
        const uint16_t fileMonth = random() % 4 == 0 ? 0 : 7;
        TakenLine quick;
        // A refusal is no error, as the caller then has CheckLine to fall back on; only lines that
        // were taken are compared.
        if (!TakePlainLine(AsRead(bytes), facts, fileMonth, quick)) continue;
        ++plain;
        std::vector<Finding> findings;
        const TakenLine checked = CheckLine(AsRead(bytes), facts, 2 + i, fileMonth, findings);
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_TRUE(findings.empty()) << findings.front().text;
        EXPECT_EQ(quick.type, checked.type);
        EXPECT_EQ(quick.month, checked.month);
        EXPECT_EQ(quick.day, checked.day);
        EXPECT_EQ(quick.weekday, checked.weekday);
        // One disagreement is likely to come back in many of the 200000 lines, so the first is
        // enough.
        if (HasFailure()) break;
    }
    // Plenty of lines take the quick way, and plenty do not.
    EXPECT_GT(plain, Lines / 20);
    // Taken lines must number between 10000 and 100000. With next to none, the comparisons above
    // would pass without having shown anything.
    EXPECT_LT(plain, Lines / 2);
}

// A weekday of 0 means the entry is not tied to one; of these rows only the reminders with a flag
// of 1 or 7 carry another value. The short rows matter too: a key alone, and a reminder that ends
// before column 10, where the flag would be.
TEST(PlainLine, TakesTheEntriesOfAWellFormedFile) {
    struct Case {
        std::string line;
        char type;
        uint16_t day, weekday;
    };
    const std::vector<Case> cases = {
        {"S07041776 The Declaration of Independence is adopted.", 'S', 4, 0},
        {"S0704    Cthe text of a continuation line", 'S', 4, 0},
        {"B07041804 Nathaniel Hawthorne, writer, is born.", 'B', 4, 0},
        {"R0731     Shown on every 31st of July.", 'R', 31, 0},
        {"R0701    1Sundays only", 'R', 1, 1},
        {"R0702    7Saturdays only", 'R', 2, 7},
        {"S0704", 'S', 4, 0},
        {"R0704    ", 'R', 4, 0},
        {"S0731" + std::string(78, 'x'), 'S', 31, 0},
    };
    for (const Case& c : cases) {
        TakenLine taken;
        // Stops at a refused line, since the fields of the entry would then say nothing.
        ASSERT_TRUE(TakePlainLine(c.line, FactsOf(c.line), 7, taken)) << c.line;
        EXPECT_EQ(taken.type, c.type) << c.line;
        EXPECT_EQ(taken.month, 7) << c.line;
        EXPECT_EQ(taken.day, c.day) << c.line;
        EXPECT_EQ(taken.weekday, c.weekday) << c.line;
    }
    // A file whose name names no month takes every month's entries.
    const std::string december = "B1231 New Year's Eve";
    TakenLine taken;
    ASSERT_TRUE(TakePlainLine(december, FactsOf(december), 0, taken));
    EXPECT_EQ(taken.month, 12);
    EXPECT_EQ(taken.day, 31);
}

}  // namespace
}  // namespace tqcheck
