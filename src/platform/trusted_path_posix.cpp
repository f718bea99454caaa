// The walk: a stack of the components still to take, the descriptor of the
// directory reached so far, and that directory's path as the walk met it (for
// the messages). A link's target is put on top of the stack, so its
// components are taken before the rest of the path; an absolute target starts
// again at "/".
#include "platform/trusted_path_posix.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host_files.h"

namespace platform {
namespace {

constexpr int DirectoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
constexpr std::string_view Here = ".";
constexpr std::string_view Up = "..";
constexpr char Separator = '/';

LinkRefusal LastRefusal;

// A descriptor closed when it is replaced or goes out of scope.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Reset(-1); }
    void Reset(int next) {
        if (fd >= 0) close(fd);
        fd = next;
    }
    int Release() { return std::exchange(fd, -1); }
};

// Puts the components of `path` on the stack, the first on top. A path that
// ends in "/" names a directory: it ends in "." so that its last component
// must be one.
void PushComponents(std::string_view path, std::vector<std::string>& pending) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find(Separator, start), path.size());
        if (end > start) components.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    if (path.ends_with(Separator)) components.emplace_back(Here);
    for (auto it = components.rbegin(); it != components.rend(); ++it) pending.push_back(std::move(*it));
}

// Starts (again) at the root or at the current directory.
int StartAt(bool absolute, Descriptor& directory, std::string& directoryPath) {
    const int fd = open(absolute ? "/" : ".", DirectoryFlags);
    if (fd < 0) return errno;
    directory.Reset(fd);
    directoryPath = absolute ? std::string(1, Separator) : std::string();
    return 0;
}

// Whether the link `link` (its lstat) may be followed in `directory`. A
// directory counts as writable by others when the caller does not own it, or
// when its mode lets its group or others write. With a POSIX ACL, the group
// bits of st_mode are the ACL's mask, which bounds every named user and
// named group entry as well: a directory whose mask grants no write grants
// none to any of them, so this one test covers ACLs too. In such a
// directory only the caller's links and the directory owner's are followed.
bool MayFollow(int directory, const struct stat& link, uid_t& directoryOwner, int& error) {
    struct stat holder;
    if (fstat(directory, &holder) != 0) {
        error = errno;
        return false;
    }
    directoryOwner = holder.st_uid;
    const uid_t caller = geteuid();
    const bool othersCanWrite = holder.st_uid != caller || (holder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !othersCanWrite || link.st_uid == caller || link.st_uid == holder.st_uid;
}

// The target of the link `name` in `directory`.
int ReadLinkAt(int directory, const std::string& name, std::string& target) {
    std::vector<char> buffer(PATH_MAX);
    const ssize_t n = readlinkat(directory, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (static_cast<size_t>(n) == buffer.size()) return ENAMETOOLONG;
    target.assign(buffer.data(), static_cast<size_t>(n));
    return 0;
}

}  // namespace

TrustedPlace::TrustedPlace(TrustedPlace&& other) noexcept
    : directory(std::exchange(other.directory, -1)),
      name(std::move(other.name)),
      directoryPath(std::move(other.directoryPath)) {}

TrustedPlace& TrustedPlace::operator=(TrustedPlace&& other) noexcept {
    if (this != &other) {
        if (directory >= 0) close(directory);
        directory = std::exchange(other.directory, -1);
        name = std::move(other.name);
        directoryPath = std::move(other.directoryPath);
    }
    return *this;
}

TrustedPlace::~TrustedPlace() {
    if (directory >= 0) close(directory);
}

int WalkTrustedPath(const char* path, TrustedPlace& place, LinkRefusal& refusal) {
    place = TrustedPlace{};
    refusal = LinkRefusal{};
    if (path == nullptr || path[0] == '\0') return ENOENT;
    const std::string_view given(path);
    Descriptor directory;
    std::string directoryPath;
    if (const int error = StartAt(given.starts_with(Separator), directory, directoryPath)) return error;
    std::vector<std::string> pending;
    PushComponents(given, pending);
    int linksFollowed = 0;
    const auto arrive = [&](std::string name) {
        place.directory = directory.Release();
        place.name = std::move(name);
        place.directoryPath = directoryPath.empty() ? std::string(Here) : directoryPath;
        return 0;
    };
    while (!pending.empty()) {
        std::string name = std::move(pending.back());
        pending.pop_back();
        const bool last = pending.empty();
        if (name == Here) {
            if (last) return arrive(std::move(name));
            continue;
        }
        if (name == Up) {
            const int fd = openat(directory.fd, name.c_str(), DirectoryFlags);
            if (fd < 0) return errno;
            directory.Reset(fd);
            directoryPath = HostPathIn(directoryPath, Up);
            if (last) return arrive(std::string(Here));
            continue;
        }
        struct stat info;
        if (fstatat(directory.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // A missing last component is a file to create; a missing
            // directory on the way is an error, as the kernel gives it.
            if (errno == ENOENT && last) return arrive(std::move(name));
            return errno;
        }
        if (S_ISLNK(info.st_mode)) {
            if (++linksFollowed > MaxLinksFollowed) return ELOOP;
            uid_t directoryOwner = 0;
            int error = 0;
            if (!MayFollow(directory.fd, info, directoryOwner, error)) {
                if (error != 0) return error;
                refusal.link = HostPathIn(directoryPath, name);
                refusal.owner = UserNameOf(info.st_uid);
                refusal.directoryOwner = UserNameOf(directoryOwner);
                refusal.caller = UserNameOf(geteuid());
                return EACCES;
            }
            std::string target;
            if (const int read = ReadLinkAt(directory.fd, name, target)) return read;
            if (target.empty()) return ENOENT;
            if (target.starts_with(Separator)) {
                if (const int restart = StartAt(true, directory, directoryPath)) return restart;
            }
            // A link at the end of the path: its target's last component
            // is the path's last one.
            PushComponents(target, pending);
            continue;
        }
        if (last) return arrive(std::move(name));
        if (!S_ISDIR(info.st_mode)) return ENOTDIR;
        const int fd = openat(directory.fd, name.c_str(), DirectoryFlags | O_NOFOLLOW);
        if (fd < 0) return errno;
        directory.Reset(fd);
        directoryPath = HostPathIn(directoryPath, name);
    }
    return arrive(std::string(Here));
}

void SetLastLinkRefusal(const LinkRefusal& refusal) { LastRefusal = refusal; }

LinkRefusal LastLinkRefusal() { return LastRefusal; }

std::string UserNameOf(uid_t user) {
    const passwd* entry = getpwuid(user);
    return entry != nullptr ? std::string(entry->pw_name) : std::to_string(user);
}

}  // namespace platform
