/*
 * Checks that fixed-capacity text keeps the leading characters that fit, and that reads by
 * position count from one and give a zero character or an empty piece outside the text.
 */
#include "core/capped_text.h"

#include <gtest/gtest.h>

#include <string>

namespace core {
namespace {

// The full capacity is 255, the most a length byte holds: filling it and
// pushing past it must keep 255 characters, never wrap the length.
TEST(CappedTextTest, StoringOrJoiningPastTheCapacityKeepsTheLeadingCharacters) {
    const std::string long300 = std::string(200, 'a') + std::string(100, 'b');

    Text text;
    text.Assign(long300);
    EXPECT_EQ(text.View(), long300.substr(0, 255));

    text.Assign(std::string(250, 'a'));
    text.Append("0123456789");
    EXPECT_EQ(text.View(), std::string(250, 'a') + "01234");
    text.Append("more");
    // The text is already full, so neither the string nor the single character may change it.
    text.Append('!');
    EXPECT_EQ(text.Length(), 255u);
    // 250 letters put the appended digits 0 to 4 at positions 251 to 255.
    EXPECT_EQ(text.At(255), '4');

    CappedText<4> extension;
    extension.Assign(".BBSX");
    EXPECT_EQ(extension.View(), ".BBS");
    extension.Assign("");
    EXPECT_TRUE(extension.Empty());
    extension.Append('.');
    // One of four places is taken, so three characters fit and the exclamation mark is dropped.
    extension.Append("CLR!");
    EXPECT_EQ(extension.View(), ".CLR");
}

TEST(CappedTextTest, AtGivesZeroOutsideTheText) {
    Text text;
    text.Assign("S0704");
    EXPECT_EQ(text.At(1), 'S');
    EXPECT_EQ(text.At(5), '4');
    EXPECT_EQ(text.At(0), '\0');
    EXPECT_EQ(text.At(6), '\0');
}

TEST(PieceTest, PositionsCountFromOneAndStopAtTheEnd) {
    // The text has 7 characters: position 7 gives its last one whatever the count, position 8 is
    // past the end.
    const struct {
        size_t position;
        size_t count;
        const char* piece;
    } cases[] = {
        {1, 2, "07"}, {4, 2, "04"}, {6, 255, "XY"}, {7, 255, "Y"},     {8, 255, ""},
        {20, 1, ""},  {0, 5, ""},   {5, 0, ""},     {3, 100, "/04XY"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Piece("07/04XY", c.position, c.count), c.piece) << c.position << ", " << c.count;
    }
    EXPECT_EQ(Piece("", 1), "");
}

}  // namespace
}  // namespace core
