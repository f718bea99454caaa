// Replacing a file whole, and holding a file for an update: the host
// services that let a program rewrite a file it must never leave cut. The new
// contents go to a file of their own beside the file's target (through a
// symbolic link, beside what it points to), reach the disk, and then take the
// target's name in one step, with the old file's permissions and owner. So
// whatever stops the program, a failure, a signal or a kill, the file holds
// either its old bytes or all of the new ones.
//
// One implementation per host: file_replace_posix.cpp, file_replace_win32.cpp.
// The tests link a fake on the in-memory disk (tests/support/fake_dos.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

/// A replacement being written; `host` is the host's descriptor of the new
/// file, or -1 when none is open.
struct Replacement {
    intptr_t host = -1;
    std::string newPath;     ///< the new file, beside the target
    std::string targetPath;  ///< the file it replaces (a link's target)
};

/// Creates the new file for replacing the file at the host path `hostPath`
/// (which need not exist; platform/host_files.h names the host's paths), with the existing file's permissions and
/// owner; a file that may not be written is refused (access denied). Returns 0, or a DOS error code with nothing left
/// behind.
uint16_t BeginReplacement(const char* hostPath, Replacement& replacement);

/// Writes `count` bytes to the new file; a full disk (or a file-size limit)
/// gives 0 and a short count, as a handle write does. Returns 0 and the count
/// written, or a DOS error code.
uint16_t WriteReplacement(Replacement& replacement, const void* bytes, uint32_t count, uint32_t& written);

/// Puts the new file on the disk and in place of the target. Returns 0, or a
/// DOS error code with the target unchanged and the new file removed.
uint16_t CommitReplacement(Replacement& replacement);

/// Closes and removes the new file; the target stays as it was.
void AbandonReplacement(Replacement& replacement);

/// A hold on the updating of a file, taken by one program at a time.
struct UpdateLock {
    intptr_t host = -1;
    std::string lockPath;  ///< what the host holds, where it is a file of its own
};

/// Takes the hold on updating the file at the host path `hostPath`, waiting up to
/// `waitMilliseconds` while another program has it. Returns 0, or
/// DosLockViolation when the wait ran out, or another DOS error code.
uint16_t LockForUpdate(const char* hostPath, uint32_t waitMilliseconds, UpdateLock& lock);

/// Gives the hold up.
void UnlockForUpdate(UpdateLock& lock);

/// Takes the holds on updating all the files at the host paths within one
/// wait of up to `waitMilliseconds`: each round tries every hold once and,
/// when another program has one of them, gives up those it took before it
/// tries again, so that two programs that want some of the same files never
/// wait on each other. Returns 0 with one lock for each path, or
/// DosLockViolation when the wait ran out (or another DOS error code) with
/// none held.
uint16_t LockAllForUpdate(const std::vector<std::string>& hostPaths, uint32_t waitMilliseconds,
                          std::vector<UpdateLock>& locks);

}  // namespace platform
