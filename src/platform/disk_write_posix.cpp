/*
 * Repeats the host write from the first unwritten byte, sorting failures into retry, quiet stop or
 * error code.
 */
#include "platform/disk_write_posix.h"

#include <unistd.h>

#include <cerrno>

#include "platform/dos_errors.h"

namespace platform {

uint16_t WriteUntilDiskFull(int fd, const void* bytes, size_t count, size_t& written) {
    const auto* next = static_cast<const unsigned char*>(bytes);
    written = 0;
    while (written < count) {
        const ssize_t n = write(fd, next + written, count - written);
        if (n < 0 && errno == EINTR) continue;
        // Zero progress ends the loop too, since retrying it could spin forever.
        if (n == 0 || (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))) break;
        if (n < 0) return DosErrorFromHost(errno, HostDirection::Writing);
        // If 300 of 512 bytes went out, the next pass offers 212.
        written += static_cast<size_t>(n);
    }
    return DosOk;
}

}  // namespace platform
