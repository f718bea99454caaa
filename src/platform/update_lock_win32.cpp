// The hold on a board's updates on Windows: the board's lock file, in the
// directory of the month file's path as named, opened with no sharing and
// deleted when its handle closes, so that the hold ends with the process
// however it ends and the file is there only while it is held. Only who may
// create files in the board (its writers) can make it, so only they can hold
// the board; anyone else finds the name free or held by a writer.
//
// The process holds each board once, counted, however many of its month
// files it updates: a second open of its own would be refused by the first.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/break_check.h"
#include "platform/dos_errors.h"
#include "platform/host_files.h"
#include "platform/host_names_win32.h"
#include "platform/update_lock.h"

namespace platform {
namespace {

constexpr size_t LongPath = 32768;

// A board whose lock file the process holds, and for how many updates.
struct HeldBoard {
    std::wstring lockPath;  ///< full, as GetFullPathNameW gives it
    HANDLE file;
    int holds;
};
std::vector<HeldBoard> Held;

uint16_t FullPath(const std::string& hostPath, std::wstring& full) {
    std::wstring wide;
    const uint16_t named = HostPathToWide(hostPath.c_str(), wide);
    if (named != DosOk) return named;
    full.assign(LongPath, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) {
        return DosErrorFromHost(static_cast<int>(GetLastError()), HostDirection::Other);
    }
    full.resize(length);
    return DosOk;
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

uint16_t LockForUpdate(const char* hostPath, UpdateLock& lock) {
    CheckBreak();
    lock = UpdateLock{};
    lock.file.path = HostPathIn(HostDirectoryOf(hostPath), UpdateLockFileName);
    std::wstring lockPath;
    const uint16_t named = FullPath(lock.file.path, lockPath);
    if (named != DosOk) return named;
    for (HeldBoard& held : Held) {
        if (SamePath(held.lockPath, lockPath)) {
            ++held.holds;
            lock.host = reinterpret_cast<intptr_t>(held.file);
            return DosOk;
        }
    }
    HANDLE file = CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION) return DosLockViolation;
        // Access is denied to a file whose deletion is pending, as a held one's
        // is when its holder lets go; where there is no file, it is the
        // directory that refuses.
        const bool exists =
            GetFileAttributesW(lockPath.c_str()) != INVALID_FILE_ATTRIBUTES || GetLastError() == ERROR_ACCESS_DENIED;
        if (error == ERROR_ACCESS_DENIED && exists) return DosLockViolation;
        return DosErrorFromHost(static_cast<int>(error), HostDirection::Other);
    }
    Held.push_back({lockPath, file, 1});
    lock.host = reinterpret_cast<intptr_t>(file);
    return DosOk;
}

void UnlockForUpdate(UpdateLock& lock) {
    if (lock.host == -1) return;
    for (auto it = Held.begin(); it != Held.end(); ++it) {
        if (reinterpret_cast<intptr_t>(it->file) != lock.host) continue;
        if (--it->holds == 0) {
            ::CloseHandle(it->file);
            Held.erase(it);
        }
        break;
    }
    lock.host = -1;
}

void PauseBetweenLockTries(uint32_t milliseconds) { Sleep(milliseconds); }

}  // namespace platform
