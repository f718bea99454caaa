// The native disk: what a host must do for the DOS file services, and no
// more. The DOS rules (dos_rules.h) are written once above it: the handle
// table, the checks of handles and directions, read-only files, the kinds of
// file DOS opens, the DOS limit of positions, the cut by a 0-byte write, the
// device information. Below it each host does only its own part:
// native_disk_posix.cpp, native_disk_win32.cpp, and an in-memory disk for the
// tests (tests/support/memory_disk.cpp). A call here never calls back into
// the rules above it.
//
// Every call returns 0 or a DOS error code, the host's errors mapped by
// DosErrorFromHost (dos_errors.h).
#pragma once

#include <cstdint>

#include "platform/file_kind.h"
#include "platform/host_files.h"

namespace platform::native {

/// A file the host has open: its own number for it (a descriptor, a HANDLE,
/// the in-memory disk's open file) and the kind of file it is.
struct NativeFile {
    intptr_t host = -1;
    FileKind kind = FileKind::Missing;
};

/// How an open finds its file by name.
enum class Place : uint8_t {
    DosName,    ///< a DOS name of the program, under the rule for a board's files
    BoardPath,  ///< a host path of a board's file, under that rule (link_refusal.h)
    HostPath,   ///< a host path taken as it stands
};

/// An open or create by name.
struct OpenRequest {
    const char* name = "";
    Place place = Place::HostPath;
    bool read = true;
    bool write = false;
    /// The DOS sharing code as it stands in bits 4-6 of the access code
    /// (SharingBits, dos_services.h): Windows enforces
    /// it through CreateFileW (and refuses codes 5 to 7), POSIX accepts it
    /// and enforces nothing.
    uint8_t sharing = 0;
    /// Creates the file, or cuts an existing one to length 0.
    bool create = false;
};

/// Whether the file the request names is marked read-only (on POSIX: a
/// regular file without any write permission bit), found as Open finds it;
/// false when it is missing. Returns 0, or the DOS error code of a name or
/// path that leads nowhere.
uint16_t CheckReadOnly(const OpenRequest& request, bool& readOnly);

/// Opens (or creates) the file the request names, whatever its kind.
uint16_t Open(const OpenRequest& request, NativeFile& file);

/// Opens a host path for reading from its start once: the open of a FIFO
/// waits for its writer.
uint16_t OpenStream(const char* hostPath, NativeFile& file);

/// The standard input, a file of its own to read.
uint16_t OpenStandardInput(NativeFile& file);

/// A temporary file without a name, for reading and writing, which the host
/// removes at its close or the process's end.
uint16_t OpenSpool(NativeFile& file);

uint16_t Close(const NativeFile& file);

/// Reads up to count bytes at the position: of a regular file as many as it
/// holds there, of anything else what one host read gives.
uint16_t Read(const NativeFile& file, void* buffer, uint16_t count, uint16_t& bytesRead);

/// A run of reads of a regular file (ReadHandleRun, dos_services.h) when the
/// host serves more than one block at once: true with the result in `code`;
/// false, having done nothing, when the run is to be one read.
bool ReadRun(const NativeFile& file, uint16_t block, uint16_t blocks, char*& bytes, uint16_t& bytesRead,
             uint16_t& code);

/// Writes count bytes (at least one) at the position; a full disk is a short
/// count, not an error.
uint16_t Write(const NativeFile& file, const void* buffer, uint16_t count, uint16_t& bytesWritten);

/// Sets the end of a regular file at the position.
uint16_t CutAtPosition(const NativeFile& file);

/// The position, the size, and a move of the position to an offset from the
/// start (never negative).
uint16_t Position(const NativeFile& file, int64_t& position);
uint16_t Size(const NativeFile& file, int64_t& size);
uint16_t MoveTo(const NativeFile& file, int64_t position);

/// Locks (or unlocks) a byte range: another holder's lock is a lock violation.
uint16_t Lock(const NativeFile& file, bool lock, uint32_t offset, uint32_t length);

/// Which file it is: equal for every name of one file.
uint16_t Identify(const NativeFile& file, FileIdentity& identity);

}  // namespace platform::native
