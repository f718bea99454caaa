/*
 * Checks, as one table, how Win32 error codes become DOS error codes. The table runs from codes
 * that pass through unchanged, over Windows errors that are folded into a DOS one, to the critical
 * errors and the general failure for the rest.
 */
#include "platform/dos_errors.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace platform {
namespace {

TEST(DosErrorFromWin32Test, MapsWin32ErrorsToDosCodes) {
    struct Case {
        DWORD hostError;
        HostDirection direction;
        uint16_t dosCode;
    };
    // The critical errors from ERROR_WRITE_PROTECT to ERROR_GEN_FAILURE keep their order and move
    // up by 131: 19 becomes 150, 21 becomes 152 and 31 becomes 162. ERROR_IO_DEVICE has no such
    // place and depends on the direction: 161 reading, 160 writing, 162 otherwise. A full disk is
    // reported as access denied, code 5.
    const Case cases[] = {
        {ERROR_SUCCESS, HostDirection::Other, DosOk},
        // The low codes are DOS's own.
        {ERROR_INVALID_FUNCTION, HostDirection::Other, 1},
        {ERROR_FILE_NOT_FOUND, HostDirection::Other, 2},
        {ERROR_PATH_NOT_FOUND, HostDirection::Other, 3},
        {ERROR_TOO_MANY_OPEN_FILES, HostDirection::Other, 4},
        {ERROR_ACCESS_DENIED, HostDirection::Writing, 5},
        {ERROR_INVALID_HANDLE, HostDirection::Reading, 6},
        {ERROR_INVALID_ACCESS, HostDirection::Other, 12},
        {ERROR_SHARING_VIOLATION, HostDirection::Other, 32},
        {ERROR_LOCK_VIOLATION, HostDirection::Reading, 33},
        // Names Windows refuses, or drives and shares it cannot find.
        {ERROR_INVALID_DRIVE, HostDirection::Other, 3},
        {ERROR_INVALID_NAME, HostDirection::Other, 3},
        {ERROR_BAD_PATHNAME, HostDirection::Other, 3},
        {ERROR_DIRECTORY, HostDirection::Other, 3},
        {ERROR_FILENAME_EXCED_RANGE, HostDirection::Other, 3},
        {ERROR_BAD_NETPATH, HostDirection::Other, 3},
        {ERROR_BAD_NET_NAME, HostDirection::Other, 3},
        {ERROR_DELETE_PENDING, HostDirection::Other, 5},
        {ERROR_DISK_FULL, HostDirection::Other, 5},
        {ERROR_USER_MAPPED_FILE, HostDirection::Other, 32},
        {ERROR_NOT_LOCKED, HostDirection::Other, 33},
        {ERROR_NEGATIVE_SEEK, HostDirection::Other, 1},
        // The critical errors, numbered as the runtime reports them.
        {ERROR_WRITE_PROTECT, HostDirection::Writing, 150},
        {ERROR_BAD_UNIT, HostDirection::Other, 151},
        {ERROR_NOT_READY, HostDirection::Reading, 152},
        {ERROR_CRC, HostDirection::Reading, 154},
        {ERROR_WRITE_FAULT, HostDirection::Writing, 160},
        {ERROR_READ_FAULT, HostDirection::Reading, 161},
        {ERROR_GEN_FAILURE, HostDirection::Other, 162},
        {ERROR_DEV_NOT_EXIST, HostDirection::Other, 152},
        {ERROR_IO_DEVICE, HostDirection::Reading, 161},
        {ERROR_IO_DEVICE, HostDirection::Writing, 160},
        {ERROR_IO_DEVICE, HostDirection::Other, 162},
        // Anything else is a general failure.
        {ERROR_NOT_ENOUGH_MEMORY, HostDirection::Other, 162},
        {ERROR_OPERATION_ABORTED, HostDirection::Writing, 162},
    };
    for (const Case& c : cases) {
        // The cast is needed because DosErrorFromHost takes the host's error as an int, while
        // Win32 codes are DWORDs.
        EXPECT_EQ(DosErrorFromHost(static_cast<int>(c.hostError), c.direction), c.dosCode)
            << "Win32 error " << c.hostError << ", direction " << static_cast<int>(c.direction);
    }
}

}  // namespace
}  // namespace platform
