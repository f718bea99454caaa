/*
 * Checks how the stored command tail is split into numbered parameters. Each test sets the tail
 * with SetCommandTail and then reads it through ParamCount and ParamStr, which work on that shared
 * text. A tail set by one test therefore stays until the next call replaces it.
 */
#include "platform/command_tail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::string_literals;

std::vector<std::string> Parameters() {
    std::vector<std::string> parameters;
    for (int n = 1; n <= ParamCount(); ++n) parameters.push_back(ParamStr(n));
    return parameters;
}

struct TailCase {
    const char* what;
    std::string tail;
    std::vector<std::string> parameters;
};

TEST(CommandTailTest, SplitsAtEveryCodeUpToBlank) {
    // The s suffix keeps the zero byte in "a\0b", where a plain C string would end. The literals
    // are split after hex escapes because a following letter such as c would be read as another
    // hex digit.
    const TailCase cases[] = {
        {"empty tail", "", {}},
        {"separators only", " \t\r\n "s, {}},
        {"one word", "WELCOME2", {"WELCOME2"}},
        {"runs of separators count once", "  /O \t\t WELCOME2  ", {"/O", "WELCOME2"}},
        {"every control code separates",
         "a\0b\x01"
         "c\x1f"
         "d\x20"
         "e"s,
         {"a", "b", "c", "d", "e"}},
        {"127 and 8-bit characters belong to a parameter",
         "a\x7f"
         "b \x81\xff"s,
         {"a\x7f"
          "b",
          "\x81\xff"}},
        {"double quotes are ordinary", "/S \"My  Board\"", {"/S", "\"My", "Board\""}},
    };
    for (const TailCase& c : cases) {
        SetCommandTail(c.tail);
        EXPECT_EQ(Parameters(), c.parameters) << c.what;
        EXPECT_EQ(ParamCount(), static_cast<int>(c.parameters.size())) << c.what;
    }
}

TEST(CommandTailTest, ParametersAreCutAt255Characters) {
    SetCommandTail(std::string(300, 'x') + " y " + std::string(255, 'z'));

    // The 300 x's still count as one parameter: what exceeds 255 is dropped and does not start a
    // new one.
    ASSERT_EQ(ParamCount(), 3);
    EXPECT_EQ(ParamStr(1), std::string(255, 'x'));
    EXPECT_EQ(ParamStr(2), "y");
    EXPECT_EQ(ParamStr(3), std::string(255, 'z'));
}

TEST(CommandTailTest, NumbersOutOfRangeGiveEmptyText) {
    SetCommandTail("one two");

    // Number 0 gives no program name here, just empty text like any other number outside 1 to
    // ParamCount.
    EXPECT_EQ(ParamStr(0), "");
    EXPECT_EQ(ParamStr(-1), "");
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(2), "two");
}

TEST(CommandTailTest, ANewTailReplacesTheOldOne) {
    SetCommandTail("one two three");
    SetCommandTail("four");

    EXPECT_EQ(Parameters(), std::vector<std::string>{"four"});
}

}  // namespace
}  // namespace platform
