// Replacing a file on POSIX. The file's host path is walked under the rule
// for directories that others can write (trusted_path_posix.h): a symbolic
// link on the way, the month file itself included, is followed only when it
// belongs to the caller or to its directory's owner, and a refused link is
// access denied (LastLinkRefusal names it). Everything after the walk works
// relative to the descriptor of the directory it reached, never by path, so
// a link swapped in meanwhile is not followed: the check and the stamp by
// fstatat without following, the new file by openat(O_CREAT | O_EXCL |
// O_NOFOLLOW) under a random name beside the target (a rename works only
// within one file system), the rename by renameat within that directory, and
// its fsync through it. A sysop's own link is followed to its target, so the
// link stays a link. The new file is given the old file's owner, mode and
// extended attributes (file_attributes_posix.h), written and fsync'ed before
// the rename; a file not there yet is made like the model the caller names.
// Only a regular file is replaced. Right before the rename, the path is
// walked again and must reach the same directory and name, and the target's
// stamp is held against the one the caller took when it read the file, so
// that a change someone else made meanwhile is not written over. Where the
// caller asks, a read lease on the target, taken right before, tells that no
// other program has it open for writing (an append that keeps its
// descriptor, whose later lines would go to the old file); the commit waits
// for such a writer, for a while. (The hold on an update is in
// update_lock_posix.cpp.)
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/break_check.h"
#include "platform/disk_write_posix.h"
#include "platform/dos_errors.h"
#include "platform/file_attributes_posix.h"
#include "platform/file_kind_posix.h"
#include "platform/file_replace.h"
#include "platform/link_refusal.h"
#include "platform/trusted_path_posix.h"

namespace platform {
namespace {

constexpr const char* NewFilePrefix = ".tqnew-";
constexpr const char* NewFileLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t NewFileLetterCount = 62;
constexpr size_t NewFileRandomLetters = 6;
constexpr int NewFileTries = 100;
constexpr mode_t NewFileOpenMode = 0600;
constexpr int NewFileFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
constexpr mode_t PermissionBits = 07777;
constexpr mode_t NewFileMode = 0666;
constexpr mode_t WriteBits = 0222;
constexpr uint32_t WriterPauseMilliseconds = 100;
constexpr long NanosecondsPerMillisecond = 1000000;

uint16_t HostError(HostDirection direction) { return DosErrorFromHost(errno, direction); }

FileStamp StampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.kind = FileKindOfMode(info.st_mode);
    stamp.links = info.st_nlink;
    stamp.size = static_cast<uint64_t>(info.st_size);
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.modified = info.st_mtim.tv_sec;
    stamp.modifiedNs = info.st_mtim.tv_nsec;
    stamp.changed = info.st_ctim.tv_sec;
    stamp.changedNs = info.st_ctim.tv_nsec;
    return stamp;
}

// Walks the host path under the rule of trust, remembering a refused link
// for LastLinkRefusal. Returns 0, or a DOS error code (access denied for a
// refused link).
uint16_t WalkTo(const char* hostPath, TrustedPlace& place) {
    LinkRefusal refusal;
    const int error = WalkTrustedPath(hostPath, place, refusal);
    SetLastLinkRefusal(refusal);
    return error == 0 ? DosOk : DosErrorFromHost(error, HostDirection::Other);
}

// The stamp of what stands under `name` in `directory` now, not following a
// link; a missing file has the stamp of none.
uint16_t StampAt(int directory, const std::string& name, FileStamp& stamp) {
    stamp = FileStamp{};
    struct stat info;
    if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        stamp = StampOf(info);
        return DosOk;
    }
    return errno == ENOENT ? DosOk : HostError(HostDirection::Other);
}

// Whether two descriptors are of the same directory.
bool SameDirectory(int one, int other) {
    struct stat a;
    struct stat b;
    return fstat(one, &a) == 0 && fstat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes the new file beside the target: a random name, never an existing
// file or a link (O_EXCL), readable by the owner only until its mode is
// given. Returns the descriptor, or -1 with errno set.
int CreateNewFile(int directory, std::string& name) {
    for (int tries = 0; tries < NewFileTries; ++tries) {
        unsigned char random[NewFileRandomLetters];
        if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        name = NewFilePrefix;
        for (unsigned char byte : random) name += NewFileLetters[byte % NewFileLetterCount];
        const int fd = openat(directory, name.c_str(), NewFileFlags, NewFileOpenMode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Gives up the descriptor of the target's directory.
void ReleaseDirectory(Replacement& replacement) {
    if (replacement.directory >= 0) close(static_cast<int>(replacement.directory));
    replacement.directory = -1;
}

std::string GroupName(gid_t group) {
    const struct group* entry = getgrgid(group);
    return entry != nullptr ? std::string(entry->gr_name) : std::to_string(group);
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The regular file at `modelPath` that a new file is made like, walked as
// the target is: its place and stat; `found` is false when there is none.
// A link the walk refuses is access denied, as for the target.
uint16_t FindModel(const char* modelPath, TrustedPlace& model, struct stat& info, bool& found) {
    found = false;
    if (modelPath == nullptr || *modelPath == '\0') return DosOk;
    const uint16_t walked = WalkTo(modelPath, model);
    if (walked != DosOk) return LastLinkRefusal().Refused() ? walked : DosOk;
    if (fstatat(model.directory, model.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? DosOk : HostError(HostDirection::Other);
    }
    found = S_ISREG(info.st_mode);
    return DosOk;
}

// Whether a new file in the directory open at `directory` can keep the
// owner, group and attributes of the file `from` (`info`, its stat).
uint16_t CheckKept(int directory, const TrustedPlace& from, const struct stat& info, ReplacementCheck& check) {
    struct stat directoryInfo;
    if (fstat(directory, &directoryInfo) != 0) return HostError(HostDirection::Other);
    const uid_t user = geteuid();
    check.ownerKept = OwnerKept(info, directoryInfo);
    if (!check.ownerKept) {
        check.owner = UserNameOf(info.st_uid) + ':' + GroupName(info.st_gid);
        check.newOwner = UserNameOf(user) + ':' + GroupName(NewFileGroup(directoryInfo));
    }
    const int fd = OpenForAttributes(from.directory, from.name.c_str());
    if (fd < 0) return HostError(HostDirection::Other);
    const int error = AttributeNotKept(fd, check.attributeNotKept);
    close(fd);
    errno = error;
    if (error != 0) return HostError(HostDirection::Other);
    if (!check.attributeNotKept.empty()) check.maker = UserNameOf(user);
    return DosOk;
}

// Gives the new file open at `fd` the owner, mode and attributes of the file
// `from` (`info`, its stat).
uint16_t TakeAttributesOf(const TrustedPlace& from, const struct stat& info, int fd) {
    // The owner first: a change of owner may clear the set-id bits.
    if (fchown(fd, info.st_uid, info.st_gid) != 0 || fchmod(fd, info.st_mode & PermissionBits) != 0) {
        return errno == EPERM ? DosAccessDenied : HostError(HostDirection::Writing);
    }
    const int source = OpenForAttributes(from.directory, from.name.c_str());
    if (source < 0) return HostError(HostDirection::Other);
    const int error = CopyAttributes(source, fd, info.st_mode);
    close(source);
    errno = error;
    if (error == EPERM || error == EACCES) return DosAccessDenied;
    return error == 0 ? DosOk : HostError(HostDirection::Writing);
}

// Gives the new file open at `fd` what a file made in the directory open at
// `directory` without a model gets: as root, the directory's owner and
// group, since root's own would keep the board's users from writing it.
uint16_t MakeAsNew(int directory, int fd) {
    struct stat directoryInfo;
    if (geteuid() == 0 && fstat(directory, &directoryInfo) != 0) return HostError(HostDirection::Other);
    if ((geteuid() == 0 && fchown(fd, directoryInfo.st_uid, directoryInfo.st_gid) != 0) ||
        fchmod(fd, NewFileMode & ~CurrentUmask()) != 0) {
        return errno == EPERM ? DosAccessDenied : HostError(HostDirection::Writing);
    }
    return DosOk;
}

// A read lease on the target, which tells whether another program has it
// open for writing: the descriptor it is held on, or -1 where the host
// cannot tell (no such file, a file system without leases, a file of
// another owner that this program may not lease).
struct WriterLease {
    int fd = -1;
    bool writerOpen = false;  ///< the lease was refused: a writer has the file open
};

void DropLease(WriterLease& lease) {
    if (lease.fd < 0) return;
    fcntl(lease.fd, F_SETLEASE, F_UNLCK);
    close(lease.fd);
    lease.fd = -1;
}

// Tries once to take the lease. A file that is gone has no writer (the
// stamp then tells that it changed); one that cannot be opened is an error.
uint16_t TakeLease(int directory, const std::string& name, WriterLease& lease) {
    lease = WriterLease{};
    const int fd = openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? DosOk : HostError(HostDirection::Other);
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        lease.fd = fd;
        return DosOk;
    }
    lease.writerOpen = errno == EAGAIN;
    close(fd);
    return DosOk;
}

// Whether the lease is whole still: a writer who opened the file since
// began to break it.
bool LeaseWhole(const WriterLease& lease) { return lease.fd < 0 || fcntl(lease.fd, F_GETLEASE) == F_RDLCK; }

// Takes the lease, waiting up to `milliseconds` while another program has
// the file open for writing. Returns 0, or ReplacedFileOpenForWriting when
// the writer kept it open all the while.
uint16_t WaitForWriters(int directory, const std::string& name, uint32_t milliseconds, WriterLease& lease) {
    for (uint32_t waited = 0;; waited += WriterPauseMilliseconds) {
        if (const uint16_t code = TakeLease(directory, name, lease)) return code;
        if (lease.writerOpen || !LeaseWhole(lease)) {
            DropLease(lease);
            lease.writerOpen = true;
        }
        if (!lease.writerOpen) return DosOk;
        if (waited >= milliseconds) return ReplacedFileOpenForWriting;
        const timespec pause = {0, static_cast<long>(WriterPauseMilliseconds) * NanosecondsPerMillisecond};
        nanosleep(&pause, nullptr);
        CheckBreak();
    }
}

// The signal a broken lease sends, which would end the program: a writer
// who opens the leased file is seen by F_GETLEASE instead.
void IgnoreLeaseBreaks() {
    static const bool ignored = [] {
        signal(SIGIO, SIG_IGN);
        return true;
    }();
    static_cast<void>(ignored);
}

// Whether the file is marked append-only or immutable: such a file cannot be
// renamed over, whatever its mode says. A file system without the marks
// marks none. Returns 0, or a DOS error code when the file cannot be looked
// at.
uint16_t FlagsBlock(const TrustedPlace& place, WriteBlock& block) {
    const int fd = OpenForAttributes(place.directory, place.name.c_str());
    if (fd < 0) return HostError(HostDirection::Other);
    int flags = 0;
    const bool known = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    const int error = errno;
    close(fd);
    if (!known) {
        errno = error;
        return error == ENOTTY || error == ENOTSUP || error == EINVAL ? DosOk : HostError(HostDirection::Other);
    }
    if ((flags & FS_IMMUTABLE_FL) != 0) {
        block = WriteBlock::Immutable;
    } else if ((flags & FS_APPEND_FL) != 0) {
        block = WriteBlock::AppendOnly;
    }
    return DosOk;
}

}  // namespace

uint16_t CheckReplacement(const char* hostPath, ReplacementCheck& check, const char* modelPath) {
    check = ReplacementCheck{};
    SetLastLinkRefusal({});
    TrustedPlace place;
    if (const uint16_t code = WalkTo(hostPath, place)) return code;
    check.directory = place.directoryPath;
    if (faccessat(place.directory, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        // A directory that is missing is for the replacement to report.
        check.directoryWritable = errno != EACCES && errno != EROFS && errno != EPERM;
        if (errno == EROFS) check.block = WriteBlock::ReadOnlyFileSystem;
    }
    struct stat info;
    if (fstatat(place.directory, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return HostError(HostDirection::Other);
        TrustedPlace model;
        const uint16_t looked = FindModel(modelPath, model, info, check.likeModel);
        return looked != DosOk || !check.likeModel ? looked : CheckKept(place.directory, model, info, check);
    }
    check.stamp = StampOf(info);
    if (check.stamp.kind != FileKind::Regular) return DosOk;
    check.writable = (info.st_mode & WriteBits) != 0;
    if (check.writable && faccessat(place.directory, place.name.c_str(), W_OK, AT_EACCESS) != 0) {
        check.writable = false;
        if (errno == EROFS) check.block = WriteBlock::ReadOnlyFileSystem;
    }
    if (check.block == WriteBlock::None) {
        if (const uint16_t code = FlagsBlock(place, check.block)) return code;
    }
    return CheckKept(place.directory, place, info, check);
}

uint16_t BeginReplacement(const char* hostPath, Replacement& replacement, const char* modelPath) {
    replacement = Replacement{};
    SetLastLinkRefusal({});
    TrustedPlace place;
    if (const uint16_t code = WalkTo(hostPath, place)) return code;
    struct stat old;
    const bool exists = fstatat(place.directory, place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    // Only a file's bytes are replaced: a device, a FIFO or a directory
    // would become a file (and a link swapped in since the walk, a file
    // where the link stood).
    if (exists && !S_ISREG(old.st_mode)) return DosAccessDenied;
    // As DOS refuses to write a read-only file: one without any write bit.
    if (exists && ((old.st_mode & WriteBits) == 0 || faccessat(place.directory, place.name.c_str(), W_OK, 0) != 0)) {
        return DosAccessDenied;
    }
    // The file whose owner, mode and attributes the new one takes: the old
    // one, else the model, else none.
    TrustedPlace model;
    bool modelled = exists;
    if (!exists) {
        if (const uint16_t looked = FindModel(modelPath, model, old, modelled)) return looked;
    }
    std::string name;
    const int fd = CreateNewFile(place.directory, name);
    if (fd < 0) return HostError(HostDirection::Writing);
    const uint16_t code =
        !modelled ? MakeAsNew(place.directory, fd) : TakeAttributesOf(exists ? place : model, old, fd);
    if (code != DosOk) {
        close(fd);
        unlinkat(place.directory, name.c_str(), 0);
        return code;
    }
    replacement.host = fd;
    replacement.hostPath = hostPath;
    replacement.newPath = name;
    replacement.targetPath = place.name;
    replacement.directory = std::exchange(place.directory, -1);
    return DosOk;
}

uint16_t WriteReplacement(Replacement& replacement, const void* bytes, uint32_t count, uint32_t& written) {
    CheckBreak();
    size_t done = 0;
    const uint16_t code = WriteUntilDiskFull(static_cast<int>(replacement.host), bytes, count, done);
    written = static_cast<uint32_t>(done);
    return code;
}

uint16_t CommitReplacement(Replacement& replacement) {
    CheckBreak();
    SetLastLinkRefusal({});
    const int fd = static_cast<int>(replacement.host);
    const int directory = static_cast<int>(replacement.directory);
    uint16_t code = DosOk;
    if (fsync(fd) != 0) code = HostError(HostDirection::Writing);
    if (close(fd) != 0 && code == DosOk && errno != EINTR) code = HostError(HostDirection::Writing);
    replacement.host = -1;
    if (code == DosOk) {
        // The path is walked again: a link planted since the begin is
        // refused, and a path that leads elsewhere now is a changed file.
        TrustedPlace now;
        code = WalkTo(replacement.hostPath.c_str(), now);
        if (code == DosOk && (now.name != replacement.targetPath || !SameDirectory(now.directory, directory))) {
            code = ReplacedFileChanged;
        }
    }
    WriterLease lease;
    if (code == DosOk && replacement.waitForWriters) {
        IgnoreLeaseBreaks();
        code = WaitForWriters(directory, replacement.targetPath, replacement.writerWaitMilliseconds, lease);
    }
    if (code == DosOk && replacement.checkUnchanged) {
        FileStamp now;
        code = StampAt(directory, replacement.targetPath, now);
        if (code == DosOk && !(now == replacement.unchanged)) code = ReplacedFileChanged;
    }
    // A writer that opened the file since the wait is a change like any
    // other: the month begins again, and its next wait waits for that writer.
    if (code == DosOk && !LeaseWhole(lease)) code = ReplacedFileChanged;
    if (code == DosOk &&
        renameat(directory, replacement.newPath.c_str(), directory, replacement.targetPath.c_str()) != 0) {
        code = HostError(HostDirection::Writing);
    }
    DropLease(lease);
    if (code != DosOk) {
        unlinkat(directory, replacement.newPath.c_str(), 0);
        ReleaseDirectory(replacement);
        return code;
    }
    // The rename is on the disk once the directory is: synced through the
    // same directory, opened for it. A directory that cannot be synced (some
    // file systems refuse) still holds the rename.
    const int synced = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (synced >= 0) {
        static_cast<void>(fsync(synced));
        close(synced);
    }
    ReleaseDirectory(replacement);
    return DosOk;
}

void AbandonReplacement(Replacement& replacement) {
    if (replacement.host < 0) return;
    close(static_cast<int>(replacement.host));
    unlinkat(static_cast<int>(replacement.directory), replacement.newPath.c_str(), 0);
    replacement.host = -1;
    ReleaseDirectory(replacement);
}

}  // namespace platform
