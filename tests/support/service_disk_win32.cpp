// The contract suites' services on Windows: another program's hold is the
// board's lock file opened with no sharing and deleted on close, as another
// import makes it.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/host_files.h"
#include "platform/update_lock.h"
#include "support/host_directory.h"
#include "support/service_disk.h"

namespace servicedisk {
namespace {

// The other program's handles of the lock files it holds, by path.
std::map<std::string, HANDLE> Held;

std::wstring LockFileOf(const std::string& hostPath) {
    return std::filesystem::path(
               platform::HostPathIn(platform::HostDirectoryOf(hostPath), platform::UpdateLockFileName))
        .wstring();
}

std::filesystem::path HostPath(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return std::filesystem::path(name);
}

}  // namespace

bool OtherProgramHolds(const std::string& hostPath, bool held) {
    const std::string key = platform::HostDirectoryOf(hostPath);
    if (!held) {
        const auto found = Held.find(key);
        if (found == Held.end()) return false;
        CloseHandle(found->second);
        Held.erase(found);
        return true;
    }
    const HANDLE file = CreateFileW(LockFileOf(hostPath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    Held[key] = file;
    return true;
}

bool BoardFree(const std::string& hostPath) {
    const HANDLE file =
        CreateFileW(LockFileOf(hostPath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    CloseHandle(file);
    return true;
}

void MakeReadOnly(const std::string& name) {
    SetFileAttributesW(HostPath(name).wstring().c_str(), FILE_ATTRIBUTE_READONLY);
}

void RenameOver(const std::string& name, const std::string& bytes) {
    const std::filesystem::path other = HostPath(name + ".other");
    hosttest::WriteHostFile(other, bytes);
    std::filesystem::rename(other, HostPath(name));
}

bool MakeFifo(const std::string&) { return false; }

}  // namespace servicedisk
