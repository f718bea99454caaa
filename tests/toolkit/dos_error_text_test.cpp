#include "toolkit/dos_error_text.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(DosErrorTextTest, ANamedCodeWithItsNameAnOtherCodeAsItsNumberAlone) {
    EXPECT_EQ(DosErrorText(2), "DOS error 2: file not found");
    EXPECT_EQ(DosErrorText(101), "DOS error 101: disk full");
    EXPECT_EQ(DosErrorText(161), "DOS error 161: read fault");
    EXPECT_EQ(DosErrorText(156), "DOS error 156: seek error");
    EXPECT_EQ(DosErrorText(6), "DOS error 6");
}

}  // namespace
}  // namespace toolkit
