// Replacing a file on POSIX: the new file is made with mkstemp in the
// target's directory (a rename works only within one file system), given the
// old file's owner, mode and extended attributes (file_attributes_posix.h),
// written, fsync'ed, renamed over the target, and the directory fsync'ed so
// that the rename itself is on the disk. A symbolic link is followed to its
// target, so the link stays a link. Only a regular file is replaced. A file
// not there yet is made like the model the caller names. Right before the
// rename, the target's stat is held against the stamp the caller took when
// it read the file, so that a change someone else made meanwhile is not
// written over.
//
// The hold on an update is an flock on the target's directory: it leaves no
// file behind, ends with the process however the process ends, and is not
// lost when the rename gives the month file a new inode. The process holds
// each directory's flock once, however many of its files it updates (a
// second flock of its own would wait for the first).
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/break_check.h"
#include "platform/dos_errors.h"
#include "platform/file_attributes_posix.h"
#include "platform/file_kind_posix.h"
#include "platform/file_replace.h"

namespace platform {
namespace {

constexpr const char* NewFileTemplate = "/.tqnew-XXXXXX";
constexpr mode_t PermissionBits = 07777;
constexpr mode_t NewFileMode = 0666;
constexpr mode_t WriteBits = 0222;
constexpr long NanosecondsPerMillisecond = 1000L * 1000;

// A directory whose flock the process holds, and for how many updates.
struct HeldDirectory {
    dev_t device;
    ino_t inode;
    int fd;
    int holds;
};
std::vector<HeldDirectory> Held;

uint16_t HostError(HostDirection direction) { return DosErrorFromHost(errno, direction); }

// The file a host path stands for: a symbolic link's target, else the path.
uint16_t TargetOf(const char* hostPath, std::string& target) {
    target = hostPath;
    if (target.empty()) return DosFileNotFound;
    struct stat info;
    if (lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char real[PATH_MAX];
        if (realpath(target.c_str(), real) != nullptr) {
            target = real;
        } else {
            // A link to a file not made yet: its target, as the link names it.
            char link[PATH_MAX];
            const ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
            if (n < 0) return HostError(HostDirection::Other);
            link[n] = '\0';
            const std::string named(link);
            const size_t slash = target.rfind('/');
            target = named.starts_with('/') || slash == std::string::npos ? named : target.substr(0, slash + 1) + named;
        }
    }
    return DosOk;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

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

// The stamp of what stands at a path now; a missing file has the stamp of
// none.
uint16_t StampAt(const std::string& path, FileStamp& stamp) {
    stamp = FileStamp{};
    struct stat info;
    if (stat(path.c_str(), &info) == 0) {
        stamp = StampOf(info);
        return DosOk;
    }
    return errno == ENOENT ? DosOk : HostError(HostDirection::Other);
}

std::string UserName(uid_t user) {
    const passwd* entry = getpwuid(user);
    return entry != nullptr ? std::string(entry->pw_name) : std::to_string(user);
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

// The regular file at `modelPath` (through a link, its target) that a new
// file is made like, and its stat; `found` is false when there is none.
uint16_t FindModel(const char* modelPath, std::string& model, struct stat& info, bool& found) {
    found = false;
    if (modelPath == nullptr || *modelPath == '\0') return DosOk;
    if (TargetOf(modelPath, model) != DosOk) return DosOk;
    if (stat(model.c_str(), &info) != 0) return errno == ENOENT ? DosOk : HostError(HostDirection::Other);
    found = S_ISREG(info.st_mode);
    return DosOk;
}

// Whether a new file in the check's directory can keep the owner, group and
// attributes of the file at `path` (`info`, its stat).
uint16_t CheckKept(const std::string& path, const struct stat& info, ReplacementCheck& check) {
    struct stat directory;
    if (stat(check.directory.c_str(), &directory) != 0) {
        return errno == ENOENT ? DosOk : HostError(HostDirection::Other);
    }
    const uid_t user = geteuid();
    check.ownerKept = OwnerKept(info, directory);
    if (!check.ownerKept) {
        check.owner = UserName(info.st_uid) + ':' + GroupName(info.st_gid);
        check.newOwner = UserName(user) + ':' + GroupName(NewFileGroup(directory));
    }
    const int fd = OpenForAttributes(path.c_str());
    if (fd < 0) return HostError(HostDirection::Other);
    const int error = AttributeNotKept(fd, check.attributeNotKept);
    close(fd);
    errno = error;
    if (error != 0) return HostError(HostDirection::Other);
    if (!check.attributeNotKept.empty()) check.maker = UserName(user);
    return DosOk;
}

// Gives the new file open at `fd` the owner, mode and attributes of the file
// at `path` (`info`, its stat).
uint16_t TakeAttributesOf(const std::string& path, const struct stat& info, int fd) {
    // The owner first: a change of owner may clear the set-id bits.
    if (fchown(fd, info.st_uid, info.st_gid) != 0 || fchmod(fd, info.st_mode & PermissionBits) != 0) {
        return errno == EPERM ? DosAccessDenied : HostError(HostDirection::Writing);
    }
    const int from = OpenForAttributes(path.c_str());
    if (from < 0) return HostError(HostDirection::Other);
    const int error = CopyAttributes(from, fd, info.st_mode);
    close(from);
    errno = error;
    if (error == EPERM || error == EACCES) return DosAccessDenied;
    return error == 0 ? DosOk : HostError(HostDirection::Writing);
}

// Gives the new file open at `fd` what a file made there without a model
// gets: as root, the directory's owner and group, since root's own would
// keep the board's users from writing it.
uint16_t MakeAsNew(const std::string& target, int fd) {
    struct stat directory;
    if (geteuid() == 0 && stat(DirectoryOf(target).c_str(), &directory) != 0) return HostError(HostDirection::Other);
    if ((geteuid() == 0 && fchown(fd, directory.st_uid, directory.st_gid) != 0) ||
        fchmod(fd, NewFileMode & ~CurrentUmask()) != 0) {
        return errno == EPERM ? DosAccessDenied : HostError(HostDirection::Writing);
    }
    return DosOk;
}

}  // namespace

uint16_t CheckReplacement(const char* hostPath, ReplacementCheck& check, const char* modelPath) {
    check = ReplacementCheck{};
    std::string target;
    const uint16_t found = TargetOf(hostPath, target);
    if (found != DosOk) return found;
    check.directory = DirectoryOf(target);
    if (faccessat(AT_FDCWD, check.directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        // A directory that is missing is for the replacement to report.
        check.directoryWritable = errno != EACCES && errno != EROFS && errno != EPERM;
    }
    struct stat info;
    if (stat(target.c_str(), &info) != 0) {
        if (errno != ENOENT) return HostError(HostDirection::Other);
        std::string model;
        const uint16_t looked = FindModel(modelPath, model, info, check.likeModel);
        return looked != DosOk || !check.likeModel ? looked : CheckKept(model, info, check);
    }
    check.stamp = StampOf(info);
    if (check.stamp.kind != FileKind::Regular) return DosOk;
    check.writable = (info.st_mode & WriteBits) != 0 && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
    return CheckKept(target, info, check);
}

uint16_t BeginReplacement(const char* hostPath, Replacement& replacement, const char* modelPath) {
    replacement = Replacement{};
    const uint16_t found = TargetOf(hostPath, replacement.targetPath);
    if (found != DosOk) return found;
    struct stat old;
    const bool exists = stat(replacement.targetPath.c_str(), &old) == 0;
    // Only a file's bytes are replaced: a device, a FIFO or a directory
    // would become a file.
    if (exists && !S_ISREG(old.st_mode)) return DosAccessDenied;
    // As DOS refuses to write a read-only file: one without any write bit.
    if (exists && ((old.st_mode & WriteBits) == 0 || access(replacement.targetPath.c_str(), W_OK) != 0)) {
        return DosAccessDenied;
    }
    // The file whose owner, mode and attributes the new one takes.
    std::string like = replacement.targetPath;
    bool modelled = exists;
    if (!exists) {
        const uint16_t looked = FindModel(modelPath, like, old, modelled);
        if (looked != DosOk) return looked;
    }
    std::string path = DirectoryOf(replacement.targetPath) + NewFileTemplate;
    const int fd = mkstemp(path.data());
    if (fd < 0) return HostError(HostDirection::Writing);
    const uint16_t code = modelled ? TakeAttributesOf(like, old, fd) : MakeAsNew(replacement.targetPath, fd);
    if (code != DosOk) {
        close(fd);
        unlink(path.c_str());
        return code;
    }
    replacement.host = fd;
    replacement.newPath = path;
    return DosOk;
}

uint16_t WriteReplacement(Replacement& replacement, const void* bytes, uint32_t count, uint32_t& written) {
    CheckBreak();
    const char* next = static_cast<const char*>(bytes);
    written = 0;
    while (written < count) {
        const ssize_t n = write(static_cast<int>(replacement.host), next + written, count - written);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))) break;
        if (n < 0) return HostError(HostDirection::Writing);
        written += static_cast<uint32_t>(n);
    }
    return DosOk;
}

uint16_t CommitReplacement(Replacement& replacement) {
    CheckBreak();
    const int fd = static_cast<int>(replacement.host);
    uint16_t code = DosOk;
    if (fsync(fd) != 0) code = HostError(HostDirection::Writing);
    if (close(fd) != 0 && code == DosOk && errno != EINTR) code = HostError(HostDirection::Writing);
    replacement.host = -1;
    if (code == DosOk && replacement.checkUnchanged) {
        FileStamp now;
        code = StampAt(replacement.targetPath, now);
        if (code == DosOk && !(now == replacement.unchanged)) code = ReplacedFileChanged;
    }
    if (code == DosOk && rename(replacement.newPath.c_str(), replacement.targetPath.c_str()) != 0) {
        code = HostError(HostDirection::Writing);
    }
    if (code != DosOk) {
        unlink(replacement.newPath.c_str());
        return code;
    }
    const int directory = open(DirectoryOf(replacement.targetPath).c_str(), O_RDONLY | O_DIRECTORY);
    if (directory >= 0) {
        // The rename is done; a directory that cannot be synced (some file
        // systems refuse) still holds it.
        static_cast<void>(fsync(directory));
        close(directory);
    }
    return DosOk;
}

void AbandonReplacement(Replacement& replacement) {
    if (replacement.host < 0) return;
    close(static_cast<int>(replacement.host));
    unlink(replacement.newPath.c_str());
    replacement.host = -1;
}

uint16_t LockForUpdate(const char* hostPath, UpdateLock& lock) {
    CheckBreak();
    lock = UpdateLock{};
    std::string target;
    const uint16_t found = TargetOf(hostPath, target);
    if (found != DosOk) return found;
    lock.lockPath = DirectoryOf(target);
    const int fd = open(lock.lockPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return HostError(HostDirection::Other);
    struct stat directory;
    if (fstat(fd, &directory) != 0) {
        const uint16_t code = HostError(HostDirection::Other);
        close(fd);
        return code;
    }
    for (HeldDirectory& held : Held) {
        if (held.holds > 0 && held.device == directory.st_dev && held.inode == directory.st_ino) {
            close(fd);
            ++held.holds;
            lock.host = held.fd;
            return DosOk;
        }
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const uint16_t code =
            errno == EWOULDBLOCK || errno == EINTR ? DosLockViolation : HostError(HostDirection::Other);
        close(fd);
        return code;
    }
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
