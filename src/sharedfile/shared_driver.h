// The shared-access text file driver: hooks of the text-stream layer for disk
// files on DOS handles, opening with an explicit access and sharing mode so
// that files the board holds open can still be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos_services.h"
#include "runtime/text_file.h"

namespace sharedfile {

/// The staging buffer for a zero-terminated name: every binding and every
/// open puts its name here first.
inline constexpr size_t ZeroNameSize = 66;
extern char ZeroName[ZeroNameSize];

/// How many bytes of ZeroName a binding copies into the record's FileName:
/// room for 64 characters and the terminating zero.
inline constexpr size_t BoundNameBytes = 65;

/// Binds a record to the driver under a name (taken unchanged). Opens
/// nothing; a record that is open must be closed first.
void AssignShared(runtime::TextFileRecord& file, std::string_view name);

/// Binds a record to the driver on a handle its program opened for reading
/// itself (by a host path, which a record cannot hold). The record is read as
/// a record bound by name is; it opens once: bind it again after a close.
void AssignSharedHandle(runtime::TextFileRecord& file, platform::DosHandle handle);

/// Copies a text into a buffer of `size` bytes with a zero byte behind it
/// (at most size - 1 characters).
void ToZeroTerminated(std::string_view text, char* buffer, size_t size);

// The hooks, called by the text-stream layer only. Each takes the record and
// gives 0 or an error code, which the layer makes the pending I/O result.

/// Installs SharedClose, then opens the bound name by the record's
/// StreamMode and installs SharedRead (with no flush hook) or SharedWrite and
/// SharedFlush: input with
/// ReadDenyNone and the current DosOpenMode; output by creating the file;
/// append (StreamInOut) with DefaultAccess at the point FindAppendPoint finds
/// (a missing file is created), leaving StreamOutput. An append whose point
/// cannot be found closes the file again. A name longer than a DOS name gives
/// 3 (path not found) without a DOS call. On failure DosHandle is NoHandle and
/// the result is DOS's code. Sets the access mode back to DefaultAccess
/// whatever happened.
uint16_t SharedOpen(runtime::TextFileRecord& file);

/// The open hook of a record bound to a handle: opens nothing, installs
/// SharedClose, and for input SharedRead on the handle (no flush hook). Any
/// other mode gives 12 (invalid access code) and leaves the handle open.
uint16_t SharedOpenHandle(runtime::TextFileRecord& file);

/// Fills the buffer with DOS reads of BufferSize bytes made as a run
/// (platform::ReadHandleRun): BufferPtr a view of their bytes, BufferPos 0,
/// BufferEnd the count, 0 bytes at the end of the file. A read that DOS
/// refuses hands on nothing (BufferEnd 0) and gives DOS's code, so that the
/// reader stops with an error instead of taking it for the end of the text.
uint16_t SharedRead(runtime::TextFileRecord& file);

/// Writes the first BufferPos bytes with one DOS write, also when there are
/// none (DOS then sets the end of the file at the position), and empties the
/// buffer. A write that DOS refuses gives DOS's code; one that DOS cuts short
/// (a full disk) gives 101 (IoDiskWrite).
uint16_t SharedWrite(runtime::TextFileRecord& file);

/// An output record's flush hook: does nothing and gives 0, since text
/// reaches DOS when the buffer is full or the file is closed.
uint16_t SharedFlush(runtime::TextFileRecord& file);

/// Closes the handle (DOS's answer is not looked at), empties the buffer and
/// sets the access mode back to DefaultAccess; always gives 0. DosHandle
/// keeps the number of the closed handle.
uint16_t SharedClose(runtime::TextFileRecord& file);

/// Places an append: on the first Ctrl-Z of the file's last 128-byte block,
/// or at the end when that block holds none, and cuts the file there (a
/// write of 0 bytes), so that appended text follows the old text directly
/// and no stale bytes behind the Ctrl-Z survive. When the block cannot be
/// read, the position is the end and nothing is cut. When a move fails,
/// LastDosError holds the code and the open must not go on.
void FindAppendPoint(platform::DosHandle handle);

}  // namespace sharedfile
