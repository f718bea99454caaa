// What the contract suites of the other host services (host files, the
// replacement, the update lock, the spool, the kinds of file) need beyond
// the disk of support/dos_disk.h: another program's hold on a board, a file
// that may not be written, a file renamed over another, and a FIFO where the
// host has them. Names are relative to the test's own directory, as
// dos_disk.h takes them.
//
// A link-time seam, as dos_disk.h is: the host test programs link
// service_disk_posix.cpp or service_disk_win32.cpp (the host's own calls, as
// another program would make them), the fake's test program
// service_disk_fake.cpp.
#pragma once

#include <string>

namespace servicedisk {

/// Another program takes (`held`) or gives up the hold on the board of the
/// file at the host path, as another import takes it. Returns whether it
/// did: it cannot take a board while this program holds it.
bool OtherProgramHolds(const std::string& hostPath, bool held);

/// Whether another program could take the hold on the board of the file at
/// the host path now: it tries, and lets go at once.
bool BoardFree(const std::string& hostPath);

/// The file may no longer be written (DOS's read-only attribute; on POSIX a
/// mode without write bits).
void MakeReadOnly(const std::string& name);

/// Puts another file at the name, with the bytes, as an editor's save renames
/// its new file over the old one.
void RenameOver(const std::string& name, const std::string& bytes);

/// Makes a FIFO at the name. Returns false where the host has none
/// (Windows): a test that needs one is then skipped there, saying so.
bool MakeFifo(const std::string& name);

/// Why a test that needs a FIFO is skipped on a host without them.
inline constexpr const char* NoFifoReason = "a FIFO at a path is POSIX's and the in-memory disk's; Windows has none";

}  // namespace servicedisk
