/*
 * Checks, as one table, how errno values on POSIX become DOS error codes. The direction of the
 * failed call is part of the input because one errno can stand for different DOS errors.
 */
#include "platform/dos_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

TEST(DosErrorFromHostTest, MapsHostErrorsToDosCodes) {
    struct Case {
        int hostError;
        HostDirection direction;
        uint16_t dosCode;
    };
    // EIO shows why the direction counts: it gives 161 when reading, 160 when writing and 162
    // otherwise. EINVAL and EFAULT end up as 162, the general failure, while errno 0 must stay
    // DosOk.
    const Case cases[] = {
        {0, HostDirection::Other, DosOk},        {ENOENT, HostDirection::Other, 2},
        {ENOENT, HostDirection::Reading, 2},     {ENOTDIR, HostDirection::Other, 3},
        {ENAMETOOLONG, HostDirection::Other, 3}, {ELOOP, HostDirection::Other, 3},
        {EMFILE, HostDirection::Other, 4},       {ENFILE, HostDirection::Other, 4},
        {EACCES, HostDirection::Other, 5},       {EPERM, HostDirection::Writing, 5},
        {EISDIR, HostDirection::Other, 5},       {EBADF, HostDirection::Reading, 6},
        {EBUSY, HostDirection::Other, 32},       {ETXTBSY, HostDirection::Other, 32},
        {EROFS, HostDirection::Writing, 150},    {ENXIO, HostDirection::Other, 152},
        {ENODEV, HostDirection::Other, 152},     {ENOMEDIUM, HostDirection::Reading, 152},
        {EIO, HostDirection::Reading, 161},      {EIO, HostDirection::Writing, 160},
        {EIO, HostDirection::Other, 162},        {EINVAL, HostDirection::Other, 162},
        {EFAULT, HostDirection::Reading, 162},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosErrorFromHost(c.hostError, c.direction), c.dosCode)
            << std::strerror(c.hostError) << ", direction " << static_cast<int>(c.direction);
    }
}

}  // namespace
}  // namespace platform
