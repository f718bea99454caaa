// The hold on a board's updates on POSIX: a write lock over the whole of the
// board's lock file (an open file description lock, fcntl F_OFD_SETLK), in
// the directory of the month file's path as named, so that a month file
// linked into another directory still locks its board. A lock of either
// kind needs the file open, and only the board's writers may open it: a new
// one grants read and write together, to those the directory grants write,
// and one already there is used only while it grants no more than that (its
// owner or root narrows it to that).
// Whoever made it could make files in the board, so could write it anyway;
// the file is opened and locked, never read, written or followed, and a
// symbolic link, a file of several names or one that is no regular file in
// its place is never used. The file stays when the hold ends; the lock ends
// with the file's last descriptor, so with the process however it ends.
//
// The process holds each board once, counted, however many of its month
// files it updates: a second open file description of its own would be
// refused by the first.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "platform/break_check.h"
#include "platform/dos_errors.h"
#include "platform/file_kind_posix.h"
#include "platform/host_files.h"
#include "platform/trusted_path_posix.h"
#include "platform/update_lock.h"

namespace platform {
namespace {

constexpr mode_t OwnerReadWrite = S_IRUSR | S_IWUSR;
constexpr mode_t GroupReadWrite = S_IRGRP | S_IWGRP;
constexpr mode_t OthersReadWrite = S_IROTH | S_IWOTH;
constexpr mode_t PermissionBits = 07777;
constexpr const char* CurrentDirectory = ".";
// Tries of one hold while the lock file's name is taken from the file just
// opened or locked (someone replaced or removed it); then the board counts as
// held.
constexpr int ReplacedLockTries = 3;
constexpr long NanosecondsPerMillisecond = 1000L * 1000;

// A board whose lock the process holds, and for how many updates.
struct HeldBoard {
    dev_t device;
    ino_t inode;
    int fd;
    int holds;
};
std::vector<HeldBoard> Held;

uint16_t HostError() { return DosErrorFromHost(errno, HostDirection::Other); }

// No descriptor, and why.
int Failed(uint16_t& code, uint16_t why) {
    code = why;
    return -1;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Read and write together, for those the directory grants write: a reader of
// the board who may not write it cannot open the file, so cannot lock it.
mode_t LockFileMode(const struct stat& directory) {
    mode_t mode = OwnerReadWrite;
    if ((directory.st_mode & S_IWGRP) != 0) mode |= GroupReadWrite;
    if ((directory.st_mode & S_IWOTH) != 0) mode |= OthersReadWrite;
    return mode;
}

// Makes the lock file; -1 with errno when it cannot (EEXIST when someone else
// made it first). The mode is the directory's, whatever the umask; root
// gives the file to the directory's owner and group, so that the board's
// account can open it later. Otherwise the file has the group any new file
// there gets.
int CreateLockFile(int board, const struct stat& directory) {
    const mode_t mode = LockFileMode(directory);
    const int fd = openat(board, UpdateLockFileName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    const bool given = geteuid() != 0 || fchown(fd, directory.st_uid, directory.st_gid) == 0;
    if (given && fchmod(fd, mode) == 0) return fd;
    const int error = errno;
    unlinkat(board, UpdateLockFileName, 0);
    close(fd);
    errno = error;
    return -1;
}

// Whether what stands at the lock file's name is one to open: a regular file
// of one name; when not, the lock's facts say what it is.
bool Usable(const struct stat& named, LockFileFacts& file) {
    if (S_ISREG(named.st_mode) && named.st_nlink == 1) return true;
    file.owner = UserNameOf(named.st_uid);
    file.symbolicLink = S_ISLNK(named.st_mode);
    file.kind = file.symbolicLink ? FileKind::Other : FileKindOfMode(named.st_mode);
    file.links = named.st_nlink;
    return false;
}

// Whether the open lock file lets no one open it whom the directory does not
// let write. One that grants more (made while the board was open to more
// users) is narrowed by its owner or root; another caller refuses it, and the
// lock's facts say why.
bool Narrow(int fd, const struct stat& opened, const struct stat& directory, LockFileFacts& file) {
    const mode_t allowed = LockFileMode(directory);
    const mode_t excess = opened.st_mode & (GroupReadWrite | OthersReadWrite) & ~allowed;
    if (excess == 0) return true;
    const bool mayChange = geteuid() == 0 || geteuid() == opened.st_uid;
    if (mayChange && fchmod(fd, opened.st_mode & PermissionBits & ~excess) == 0) return true;
    file.owner = UserNameOf(opened.st_uid);
    file.mode = opened.st_mode & PermissionBits;
    file.allowedMode = allowed;
    return false;
}

// Opens the board's lock file for writing, made when missing: the
// descriptor, or -1 with `code` set (DosLockViolation when its name kept
// changing under the open).
int OpenLockFile(int board, const struct stat& directory, LockFileFacts& file, uint16_t& code) {
    for (int tries = 0; tries < ReplacedLockTries; ++tries) {
        struct stat named;
        if (fstatat(board, UpdateLockFileName, &named, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return Failed(code, HostError());
            const int fd = CreateLockFile(board, directory);
            if (fd >= 0) return fd;
            if (errno != EEXIST) return Failed(code, HostError());
            continue;
        }
        // Looked at before it is opened: no link, FIFO or second name of
        // another file is opened.
        if (!Usable(named, file)) return Failed(code, LockFileRefused);
        const int fd = openat(board, UpdateLockFileName, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT || errno == ELOOP) continue;
            return Failed(code, HostError());
        }
        struct stat opened;
        if (fstat(fd, &opened) != 0) {
            const uint16_t failure = HostError();
            close(fd);
            return Failed(code, failure);
        }
        if (SameFile(opened, named)) {
            if (Narrow(fd, opened, directory, file)) return fd;
            close(fd);
            return Failed(code, LockFileRefused);
        }
        close(fd);
    }
    return Failed(code, DosLockViolation);
}

// Takes the write lock on the open lock file; `replaced` is set when,
// afterwards, its name no longer names the file locked.
uint16_t WriteLock(int board, int fd, bool& replaced) {
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &whole) != 0) {
        return errno == EAGAIN || errno == EACCES || errno == EINTR ? DosLockViolation : HostError();
    }
    struct stat locked;
    struct stat named;
    if (fstat(fd, &locked) != 0) return HostError();
    if (fstatat(board, UpdateLockFileName, &named, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return HostError();
        replaced = true;
        return DosOk;
    }
    replaced = !SameFile(locked, named);
    return DosOk;
}

// Locks the lock file of the open board directory: the descriptor that holds
// it, or -1 with `code` set.
int LockBoard(int board, const struct stat& directory, LockFileFacts& file, uint16_t& code) {
    for (int tries = 0; tries < ReplacedLockTries; ++tries) {
        const int fd = OpenLockFile(board, directory, file, code);
        if (fd < 0) return -1;
        bool replaced = false;
        code = WriteLock(board, fd, replaced);
        if (code == DosOk && !replaced) return fd;
        close(fd);
        if (code != DosOk) return -1;
    }
    code = DosLockViolation;
    return -1;
}

}  // namespace

uint16_t LockForUpdate(const char* hostPath, UpdateLock& lock) {
    CheckBreak();
    lock = UpdateLock{};
    const std::string directoryPath = HostDirectoryOf(hostPath);
    lock.file.path = HostPathIn(directoryPath, UpdateLockFileName);
    const char* opened = directoryPath.empty() ? CurrentDirectory : directoryPath.c_str();
    const int board = open(opened, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (board < 0) return HostError();
    struct stat directory;
    if (fstat(board, &directory) != 0) {
        const uint16_t code = HostError();
        close(board);
        return code;
    }
    for (HeldBoard& held : Held) {
        if (held.holds > 0 && held.device == directory.st_dev && held.inode == directory.st_ino) {
            close(board);
            ++held.holds;
            lock.host = held.fd;
            return DosOk;
        }
    }
    uint16_t code = DosOk;
    const int fd = LockBoard(board, directory, lock.file, code);
    close(board);
    if (fd < 0) return code;
    Held.push_back({directory.st_dev, directory.st_ino, fd, 1});
    lock.host = fd;
    return DosOk;
}

void UnlockForUpdate(UpdateLock& lock) {
    if (lock.host < 0) return;
    for (auto it = Held.begin(); it != Held.end(); ++it) {
        if (it->fd != lock.host) continue;
        if (--it->holds == 0) {
            close(it->fd);
            Held.erase(it);
        }
        break;
    }
    lock.host = -1;
}

void PauseBetweenLockTries(uint32_t milliseconds) {
    const timespec pause = {static_cast<time_t>(milliseconds / 1000),
                            static_cast<long>(milliseconds % 1000) * NanosecondsPerMillisecond};
    nanosleep(&pause, nullptr);
}

}  // namespace platform
