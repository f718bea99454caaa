// Reads of DOS handles on POSIX descriptors, served from one read-ahead
// buffer as DOS served them from its disk buffers: every call still returns
// exactly the bytes and counts of a direct read, and the file position that
// seeks and writes see is the logical one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos_services.h"

namespace platform {

/// The buffer's size. Reads of more than half of it, and reads of anything
/// but a regular file, go straight to the descriptor.
inline constexpr size_t ReadAheadSize = 64 * 1024;

/// Function 3Fh on an open handle's descriptor: reads up to count bytes.
/// Returns 0 and the count read (0 at the end of the file), or a DOS error
/// code. A break signal that interrupts a host read ends the run there (the
/// break check), since a device read that waits would never reach the next
/// DOS call's check.
uint16_t ReadWithReadAhead(DosHandle handle, int fd, bool regularFile, void* buffer, uint16_t count,
                           uint16_t& bytesRead);

/// A run of reads of `block` bytes (ReadHandleRun) on a regular file's
/// descriptor, served as a view of the buffer: every whole block the buffer
/// holds, up to `blocks`, after a refill when it holds less than one; at the
/// file's end, what is left. The buffer is then kept for the view until this
/// handle's next read or its close: another handle's reads meanwhile go
/// straight to its descriptor.
uint16_t ReadRunWithReadAhead(DosHandle handle, int fd, uint16_t block, uint16_t blocks, char*& bytes,
                              uint16_t& bytesRead);

/// The common read: all count bytes in the buffer of this handle. Returns
/// true with them copied and counted; false, having done nothing, when the
/// read is ReadWithReadAhead's to make. The buffer only ever belongs to an
/// open, readable handle of a regular file, so a caller may try this before
/// it looks the handle up.
bool ReadInReadAhead(DosHandle handle, void* buffer, uint16_t count, uint16_t& bytesRead);

/// Function 42h on the buffer's own handle: the position moves and the
/// buffer stays. Returns true with the DOS result in code and the new
/// position (0 when the seek fails); false, the position untouched, when the
/// seek is the descriptor's to make (another handle, an invalid method, or a
/// seek from the end of a file that was cut below the buffered bytes, which
/// drops the buffer).
bool MoveInReadAhead(DosHandle handle, int32_t offset, uint8_t method, int32_t& position, uint16_t& code);

/// Empties the buffer, whichever handle it belongs to, and gives that
/// handle's descriptor back its logical position: a write through any handle
/// may change the bytes it holds, and DOS's buffers are shared.
void DropReadAhead();

/// Forgets the buffer of a handle that is being closed.
void ForgetReadAheadOf(DosHandle handle);

}  // namespace platform
