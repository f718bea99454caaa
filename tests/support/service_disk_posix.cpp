// The contract suites' services on POSIX: another program's hold is an open
// file description write lock on the board's lock file, as another import
// takes it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>

#include "platform/host_files.h"
#include "platform/update_lock.h"
#include "support/host_directory.h"
#include "support/service_disk.h"

namespace servicedisk {
namespace {

// The other program's descriptors of the lock files it holds, by path.
std::map<std::string, int> Held;

std::string LockFileOf(const std::string& hostPath) {
    return platform::HostPathIn(platform::HostDirectoryOf(hostPath), platform::UpdateLockFileName);
}

std::filesystem::path HostPath(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return std::filesystem::path(name);
}

// A write lock over the whole file, of the descriptor's own description.
bool WriteLock(int fd) {
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

}  // namespace

bool OtherProgramHolds(const std::string& hostPath, bool held) {
    const std::string lockFile = LockFileOf(hostPath);
    if (!held) {
        const auto found = Held.find(lockFile);
        if (found == Held.end()) return false;
        close(found->second);
        Held.erase(found);
        return true;
    }
    const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (!WriteLock(fd)) {
        close(fd);
        return false;
    }
    Held[lockFile] = fd;
    return true;
}

bool BoardFree(const std::string& hostPath) {
    const int fd = open(LockFileOf(hostPath).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT;
    const bool free = WriteLock(fd);
    close(fd);
    return free;
}

void MakeReadOnly(const std::string& name) { chmod(HostPath(name).c_str(), 0444); }

void RenameOver(const std::string& name, const std::string& bytes) {
    const std::filesystem::path other = HostPath(name + ".other");
    hosttest::WriteHostFile(other, bytes);
    std::filesystem::rename(other, HostPath(name));
}

bool MakeFifo(const std::string& name) { return mkfifo(HostPath(name).c_str(), 0644) == 0; }

}  // namespace servicedisk
