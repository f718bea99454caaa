// The preview date on the real host: the environment read, and the host's
// date service reporting it exactly as if the clock said so.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dos_services.h"
#include "platform/preview_date.h"

namespace {

using platform::PreviewDateVariable;
using platform::PreviewState;

void SetVariable(const char* value) {
#ifdef _WIN32
    ASSERT_EQ(_putenv_s(PreviewDateVariable, value), 0);
#else
    ASSERT_EQ(setenv(PreviewDateVariable, value, 1), 0);
#endif
}

void RemoveVariable() {
#ifdef _WIN32
    ASSERT_EQ(_putenv_s(PreviewDateVariable, ""), 0);
#else
    ASSERT_EQ(unsetenv(PreviewDateVariable), 0);
#endif
}

class PreviewDateHostTest : public ::testing::Test {
protected:
    void TearDown() override { RemoveVariable(); }
};

TEST_F(PreviewDateHostTest, TheHostReportsThePreviewDate) {
    RemoveVariable();
    EXPECT_EQ(platform::ReadPreviewDate().state, PreviewState::Unset);

    SetVariable("2024-12-31");
    ASSERT_EQ(platform::ReadPreviewDate().state, PreviewState::Valid);
    const platform::DosDate date = platform::GetDate();
    EXPECT_EQ(date.year, 2024);
    EXPECT_EQ(date.month, 12);
    EXPECT_EQ(date.day, 31);
    EXPECT_EQ(date.dayOfWeek, 2);

    SetVariable("2025-02-29");
    EXPECT_EQ(platform::ReadPreviewDate().state, PreviewState::Malformed);
}

}  // namespace
