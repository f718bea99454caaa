// Reads of DOS handles on POSIX descriptors, served from one read-ahead
// buffer as DOS served them from its disk buffers: every call still returns
// exactly the bytes and counts of a direct read, and the file position that
// seeks and writes see is the logical one.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace platform {

/// The buffer's size. Reads of more than half of it, and reads of anything
/// but a regular file, go straight to the descriptor.
inline constexpr size_t ReadAheadSize = 64 * 1024;

/// A read of up to count bytes from a descriptor: of a regular file, as
/// many as there are up to count. Returns 0 and the count read (0 at the end
/// of the file), or a DOS error code. A break signal that interrupts a host
/// read ends the run there (the break check), since a device read that waits
/// would never reach the next DOS call's check.
uint16_t ReadWithReadAhead(int fd, bool regularFile, void* buffer, uint16_t count, uint16_t& bytesRead);

/// The common read: all count bytes in the buffer of this descriptor.
/// Returns true with them copied and counted; false, having done nothing,
/// when the read is ReadWithReadAhead's to make.
bool ReadInReadAhead(int fd, void* buffer, uint16_t count, uint16_t& bytesRead);

/// A run of reads of `block` bytes (ReadHandleRun) on a regular file's
/// descriptor, served as a view of the buffer: every whole block the buffer
/// holds, up to `blocks`, after a refill when it holds less than one; at the
/// file's end, what is left. The buffer is then kept for the view until this
/// descriptor's next read or its close: another one's reads meanwhile go
/// straight to its descriptor. Returns true with the DOS result in `code`;
/// false, having done nothing, when the run is to be one read (the buffer
/// holds another's view, or the block is too large for it).
bool ReadRunWithReadAhead(int fd, uint16_t block, uint16_t blocks, char*& bytes, uint16_t& bytesRead, uint16_t& code);

/// The position, the size and a move of the buffer's own descriptor, which
/// keep the buffer: true with the position or size; false, having done
/// nothing, when the descriptor is to answer (another descriptor, or a size
/// not known since the last fill).
bool PositionInReadAhead(int fd, off_t& position);
bool SizeInReadAhead(int fd, off_t& size);
bool MoveInReadAhead(int fd, off_t position);

/// The size that the descriptor gave when SizeInReadAhead had none: kept for
/// the seeks from the end until the next fill, so that it is taken once after
/// each. A file cut below the buffered bytes drops the buffer instead.
void KeepSizeInReadAhead(int fd, off_t size);

/// Empties the buffer, whichever descriptor it belongs to, and gives that
/// descriptor back its logical position: a write through any handle may
/// change the bytes it holds, and DOS's buffers are shared.
void DropReadAhead();

/// Forgets the buffer of a descriptor that is being closed.
void ForgetReadAheadOf(int fd);

}  // namespace platform
