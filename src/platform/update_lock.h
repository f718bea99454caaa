// The hold on a board's updates: one program at a time may rewrite a
// board's files, and only a user who may write the board can hold it. It
// means the same on every host, and the contract suite
// (tests/platform/update_lock_contract_test.cpp) holds each host to it:
//
// - what it locks: the board, the directory of the file's host path as
//   named (not a symbolic link's target), through one lock file there,
//   UpdateLockFileName;
// - reentrant: within one program the hold is counted, so the same board
//   may be held again through any of its files;
// - let go: when the last of the program's holds on the board is given up,
//   or when the program ends, however it ends.
//
// One try of a hold per host (update_lock_posix.cpp, update_lock_win32.cpp);
// the rounds that take several holds in one wait are the same on every host
// (update_lock.cpp). The tests link a fake (tests/support/fake_update_lock.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_kind.h"

namespace platform {

/// The board's lock file, one in each board's directory (the directory of
/// a month file's host path as named, not a symbolic link's target), of this
/// name on every host.
inline constexpr const char* UpdateLockFileName = ".tqimport.lock";

/// Given by LockForUpdate when what stands at the lock file's name is not to
/// be used: not a regular file of one name, or, in a directory that others
/// can write, a file of someone who is neither the caller nor the
/// directory's owner. The lock's `file` says what it is.
inline constexpr uint16_t LockFileRefused = 0x7F02;

/// The board's lock file, as the hold found it.
struct LockFileFacts {
    std::string path;  ///< where the host keeps the lock file
    /// When the file was refused (LockFileRefused): its owner's name, and
    /// whether it is a symbolic link, what kind of file, of how many names,
    /// its mode and the most its directory lets it grant.
    std::string owner;
    bool symbolicLink = false;
    FileKind kind = FileKind::Regular;
    uint64_t links = 1;
    uint32_t mode = 0;
    uint32_t allowedMode = 0;
};

/// A hold on the updating of the files of one board, taken by one program
/// at a time, and only by a user who may write the board: on POSIX a write
/// lock on the board's lock file, which only the board's writers may open for
/// writing (update_lock_posix.cpp); on Windows the lock file opened with no
/// sharing and deleted when closed, which only who may create files in the
/// board can make. Within one program the hold is counted: the same board
/// may be held again, and is let go when every hold is given up.
struct UpdateLock {
    intptr_t host = -1;
    LockFileFacts file;
};

/// Tries once to take the hold on updating the file at the host path
/// `hostPath` (the hold on its board). Returns 0, or DosLockViolation while
/// another program has it, LockFileRefused, or another DOS error code (access
/// denied where the lock file cannot be opened for writing), with
/// `lock.file` filled in.
uint16_t LockForUpdate(const char* hostPath, UpdateLock& lock);

/// Gives the hold up.
void UnlockForUpdate(UpdateLock& lock);

/// Takes the holds on updating all the files at the host paths within one
/// wait of up to `waitMilliseconds`: each round tries every hold once and,
/// when another program has one of them, gives up those it took before it
/// tries again, so that two programs that want some of the same files never
/// wait on each other. Returns 0 with one lock for each path, or
/// DosLockViolation when the wait ran out (or another DOS error code) with
/// none held and `unheld` the lock that was not had. The same on every host
/// (update_lock.cpp), over LockForUpdate and PauseBetweenLockTries.
uint16_t LockAllForUpdate(const std::vector<std::string>& hostPaths, uint32_t waitMilliseconds,
                          std::vector<UpdateLock>& locks, UpdateLock& unheld);

/// Waits `milliseconds` before the holds are tried again.
void PauseBetweenLockTries(uint32_t milliseconds);

}  // namespace platform
