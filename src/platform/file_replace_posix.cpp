// Replacing a file on POSIX: the new file is made with mkstemp in the
// target's directory (a rename works only within one file system), given the
// old file's mode and owner, written, fsync'ed, renamed over the target, and
// the directory fsync'ed so that the rename itself is on the disk. A
// symbolic link is followed to its target, so the link stays a link. Only a
// regular file is replaced. Right before the rename, the target's stat is
// held against the stamp the caller took when it read the file, so that a
// change someone else made meanwhile is not written over. (The hold on an
// update is in update_lock_posix.cpp.)
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/break_check.h"
#include "platform/dos_errors.h"
#include "platform/file_kind_posix.h"
#include "platform/file_replace.h"

namespace platform {
namespace {

constexpr const char* NewFileTemplate = "/.tqnew-XXXXXX";
constexpr mode_t PermissionBits = 07777;
constexpr mode_t NewFileMode = 0666;
constexpr mode_t WriteBits = 0222;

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

// Whether the running program may give a file this group.
bool MemberOf(gid_t group) {
    if (group == getegid()) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<size_t>(i)] == group) return true;
    }
    return false;
}

mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

}  // namespace

uint16_t CheckReplacement(const char* hostPath, ReplacementCheck& check) {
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
    if (stat(target.c_str(), &info) != 0) return errno == ENOENT ? DosOk : HostError(HostDirection::Other);
    check.stamp = StampOf(info);
    if (check.stamp.kind != FileKind::Regular) return DosOk;
    check.writable = (info.st_mode & WriteBits) != 0 && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
    const uid_t user = geteuid();
    // Only root gives a file away; an owner gives it one of the owner's groups.
    check.ownerKept = user == 0 || (user == info.st_uid && MemberOf(info.st_gid));
    if (!check.ownerKept) {
        check.owner = UserName(info.st_uid) + ':' + GroupName(info.st_gid);
        check.newOwner = UserName(user) + ':' + GroupName(getegid());
    }
    return DosOk;
}

uint16_t BeginReplacement(const char* hostPath, Replacement& replacement) {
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
    std::string path = DirectoryOf(replacement.targetPath) + NewFileTemplate;
    const int fd = mkstemp(path.data());
    if (fd < 0) return HostError(HostDirection::Writing);
    bool ok;
    if (exists) {
        // The owner first: a change of owner may clear the set-id bits.
        ok = fchown(fd, old.st_uid, old.st_gid) == 0 && fchmod(fd, old.st_mode & PermissionBits) == 0;
    } else {
        ok = fchmod(fd, NewFileMode & ~CurrentUmask()) == 0;
    }
    if (!ok) {
        const uint16_t code = errno == EPERM ? DosAccessDenied : HostError(HostDirection::Writing);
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

}  // namespace platform
