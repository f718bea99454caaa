#include "platform/file_attributes_posix.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

namespace platform {
namespace {

constexpr std::string_view UserAttributes = "user.";
constexpr const char* AccessAcl = "system.posix_acl_access";
// The ACLs, which a file's owner sets: POSIX ones, and NFSv4 ones on NFS.
constexpr std::array<std::string_view, 4> Acls{AccessAcl, "system.posix_acl_default", "system.nfs4_acl",
                                               "system.nfs4acl"};
// Written by the kernel only, for the new file as for any other.
constexpr std::string_view KernelsOwn = "security.evm";
constexpr mode_t PermissionBits = 07777;

// Whether the running program is in the group, as the kernel sees it for a
// chown of a file of its own.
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

// The value of the attribute `name` of the file open at `fd`. Returns 0 or an
// errno (ENODATA: it has none).
int AttributeValue(int fd, const char* name, std::string& value) {
    while (true) {
        const ssize_t size = fgetxattr(fd, name, nullptr, 0);
        if (size < 0) return errno;
        value.resize(static_cast<size_t>(size));
        const ssize_t got = fgetxattr(fd, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<size_t>(got));
            return 0;
        }
        if (errno != ERANGE) return errno;  // else it grew meanwhile
    }
}

// Whether the file keeps no extended attributes at all: its file system has
// none, or they are turned off.
bool NoAttributes(int error) { return error == ENOTSUP; }

}  // namespace

int OpenForAttributes(int directory, const char* name) {
    return openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

int AttributeNames(int fd, std::vector<std::string>& names) {
    names.clear();
    std::string list;
    while (true) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) return NoAttributes(errno) ? 0 : errno;
        list.resize(static_cast<size_t>(size));
        const ssize_t got = flistxattr(fd, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<size_t>(got));
            break;
        }
        if (errno != ERANGE) return errno;
    }
    // The names, each ended by a NUL.
    for (size_t start = 0; start < list.size();) {
        const size_t end = list.find('\0', start);
        const size_t stop = end == std::string::npos ? list.size() : end;
        if (stop > start) names.push_back(list.substr(start, stop - start));
        start = stop + 1;
    }
    return 0;
}

bool CanSetAttribute(const std::string& name) {
    return geteuid() == 0 || name == KernelsOwn || name.starts_with(UserAttributes) ||
           std::find(Acls.begin(), Acls.end(), name) != Acls.end();
}

int AttributeNotKept(int fd, std::string& name) {
    name.clear();
    std::vector<std::string> names;
    if (const int error = AttributeNames(fd, names)) return error;
    for (const std::string& each : names) {
        if (!CanSetAttribute(each)) {
            name = each;
            break;
        }
    }
    return 0;
}

gid_t NewFileGroup(const struct stat& directory) {
    return (directory.st_mode & S_ISGID) != 0 ? directory.st_gid : getegid();
}

bool OwnerKept(const struct stat& file, const struct stat& directory) {
    const uid_t user = geteuid();
    if (user == 0) return true;
    // An owner may give a file one of its groups, or leave it the group it
    // has, which in a set-group-ID directory need not be one of them.
    return user == file.st_uid && (MemberOf(file.st_gid) || file.st_gid == NewFileGroup(directory));
}

int CopyAttributes(int from, int to, mode_t mode) {
    std::vector<std::string> names;
    if (const int error = AttributeNames(from, names)) return error;
    bool accessAcl = false;
    for (const std::string& name : names) {
        accessAcl = accessAcl || name == AccessAcl;
        if (name == KernelsOwn) continue;
        std::string value;
        if (const int error = AttributeValue(from, name.c_str(), value)) return error;
        // One the new file has already (a label its creation gave it) is
        // left as it is.
        std::string now;
        if (AttributeValue(to, name.c_str(), now) == 0 && now == value) continue;
        if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return errno;
    }
    if (!accessAcl && fremovexattr(to, AccessAcl) != 0 && errno != ENODATA && !NoAttributes(errno)) return errno;
    struct stat info;
    if (fstat(to, &info) != 0) return errno;
    return (info.st_mode & PermissionBits) == (mode & PermissionBits) ? 0 : EPERM;
}

}  // namespace platform
