/*
 * Sorts errno values into the DOS codes that the file services return, with the direction of the
 * call deciding only for EIO.
 */
#include <cerrno>

#include "platform/dos_errors.h"

namespace platform {

uint16_t DosErrorFromHost(int hostError, HostDirection direction) {
    switch (hostError) {
        case 0: return DosOk;
        case ENOENT: return DosFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return DosPathNotFound;
        case EMFILE:
        case ENFILE: return DosTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR: return DosAccessDenied;
        case EBADF: return DosInvalidHandle;
        // LockRegion tests for EAGAIN itself before it calls here, so a refused lock gives 33, not
        // the 32 of this group.
        case ETXTBSY:
        case EBUSY:
        case EAGAIN: return DosSharingViolation;
        case EROFS: return CriticalWriteProtected;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM: return CriticalDriveNotReady;
        case EIO:
            if (direction == HostDirection::Reading) return CriticalReadFault;
            if (direction == HostDirection::Writing) return CriticalWriteFault;
            return CriticalGeneralFailure;
        // EINVAL ends here as 162; MoveDescriptor catches it first for a failed seek, to return 1.
        default: return CriticalGeneralFailure;
    }
}

}  // namespace platform
