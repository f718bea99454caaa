// Win32 error codes as DOS codes. The low Win32 codes are DOS's own extended
// error codes, and so are the critical errors 19-31 (write-protected disk to
// general failure), which the runtime numbers 150-162.
#include <windows.h>

#include "platform/dos_errors.h"

namespace platform {
namespace {

constexpr int FirstCriticalError = ERROR_WRITE_PROTECT;  // 19 -> 150
constexpr int LastCriticalError = ERROR_GEN_FAILURE;     // 31 -> 162

}  // namespace

uint16_t DosErrorFromHost(int hostError, HostDirection direction) {
    if (hostError >= FirstCriticalError && hostError <= LastCriticalError) {
        return static_cast<uint16_t>(CriticalWriteProtected + (hostError - FirstCriticalError));
    }
    switch (hostError) {
        case ERROR_SUCCESS: return DosOk;
        case ERROR_INVALID_FUNCTION:
        case ERROR_INVALID_PARAMETER:
        case ERROR_NEGATIVE_SEEK: return DosInvalidFunction;
        case ERROR_FILE_NOT_FOUND: return DosFileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_DIRECTORY:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME: return DosPathNotFound;
        case ERROR_TOO_MANY_OPEN_FILES: return DosTooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_DELETE_PENDING:
        case ERROR_PRIVILEGE_NOT_HELD:
        // DOS refuses a create for which the disk has no room with 5; a write
        // that finds the disk full is a short write and never gets here.
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return DosAccessDenied;
        case ERROR_INVALID_HANDLE: return DosInvalidHandle;
        case ERROR_INVALID_ACCESS: return DosInvalidAccessCode;
        case ERROR_SHARING_VIOLATION:
        case ERROR_USER_MAPPED_FILE: return DosSharingViolation;
        case ERROR_LOCK_VIOLATION:
        case ERROR_NOT_LOCKED: return DosLockViolation;
        case ERROR_DEV_NOT_EXIST: return CriticalDriveNotReady;
        case ERROR_IO_DEVICE:
            if (direction == HostDirection::Reading) return CriticalReadFault;
            if (direction == HostDirection::Writing) return CriticalWriteFault;
            return CriticalGeneralFailure;
        default: return CriticalGeneralFailure;
    }
}

}  // namespace platform
