// Writing to a file on POSIX as DOS writes to a disk: one loop for every
// host service that writes a file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

/// Writes `count` bytes to the descriptor through short and interrupted
/// writes, until all are written or the disk is full: no space left, the
/// user's quota or a file-size limit (ENOSPC, EDQUOT, EFBIG) end it with a
/// short count and no error, as a full disk does under DOS. Returns 0 and the
/// bytes `written`, or the DOS error code of a failing write with `written`
/// the bytes before it.
uint16_t WriteUntilDiskFull(int fd, const void* bytes, size_t count, size_t& written);

}  // namespace platform
