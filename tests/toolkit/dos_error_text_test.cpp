/*
 * Checks the message text for errors that come as a DOS code and for those that come as a host
 * error code with the direction of the transfer. Both give the form "DOS error N: name", and an
 * error without a DOS equivalent keeps the host's message.
 */
#include "toolkit/dos_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

namespace toolkit {
namespace {

// Code 7 stands for the codes without a name: its text stops at the number, with no colon after
// it.
TEST(DosErrorTextTest, ANamedCodeWithItsNameAnOtherCodeAsItsNumberAlone) {
    EXPECT_EQ(DosErrorText(2), "DOS error 2: file not found");
    EXPECT_EQ(DosErrorText(101), "DOS error 101: disk full");
    EXPECT_EQ(DosErrorText(161), "DOS error 161: read fault");
    EXPECT_EQ(DosErrorText(156), "DOS error 156: seek error");
    EXPECT_EQ(DosErrorText(7), "DOS error 7");
}

TEST(DosErrorTextTest, HostErrorsInTheWordsOfDos) {
    struct Case {
        std::errc error;
        HostDirection direction;
        const char* text;
    };
    // The direction matters for io_error, which is listed twice: reading gives 161, writing 160.
    // Different host errors may also share one text, as file_too_large and no_space_on_device both
    // give 101.
    const Case cases[] = {
        {std::errc::no_such_file_or_directory, HostDirection::Reading, "DOS error 2: file not found"},
        {std::errc::not_a_directory, HostDirection::Reading, "DOS error 3: path not found"},
        {std::errc::is_a_directory, HostDirection::Reading, "DOS error 5: access denied"},
        {std::errc::permission_denied, HostDirection::Writing, "DOS error 5: access denied"},
        {std::errc::bad_file_descriptor, HostDirection::Writing, "DOS error 6: invalid handle"},
        {std::errc::file_too_large, HostDirection::Writing, "DOS error 101: disk full"},
        {std::errc::no_space_on_device, HostDirection::Writing, "DOS error 101: disk full"},
        {std::errc::io_error, HostDirection::Reading, "DOS error 161: read fault"},
        {std::errc::io_error, HostDirection::Writing, "DOS error 160: write fault"},
        // A pipe whose reader has gone takes no more, as a device in a fault.
        {std::errc::broken_pipe, HostDirection::Writing, "DOS error 160: write fault"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostErrorText(std::make_error_code(c.error), c.direction), c.text);
        EXPECT_EQ(HostErrorText(std::error_code(static_cast<int>(c.error), std::generic_category()), c.direction),
                  c.text);
    }
    // What DOS has no code for keeps the host's own words.
    const std::error_code busy = std::make_error_code(std::errc::device_or_resource_busy);
    // Compared with message() and not a literal, because the wording depends on the platform's
    // standard library.
    EXPECT_EQ(HostErrorText(busy, HostDirection::Writing), busy.message());
}

}  // namespace
}  // namespace toolkit
