// Replacing a file on Windows: the new file is made beside the target (a
// symbolic link's final path, so the link stays a link), written, flushed
// with FlushFileBuffers, and put in place with ReplaceFileW, which keeps the
// old file's attributes, security and owner, or with MoveFileExW
// (write-through) where there was no old file. Both are one step on the
// volume, so a kill leaves the old file or the new one, never a part. (The
// hold on an update is in update_lock_win32.cpp.)
#include <windows.h>

#include <string>

#include "platform/break_check.h"
#include "platform/dos_errors.h"
#include "platform/file_kind_win32.h"
#include "platform/file_replace.h"
#include "platform/host_names_win32.h"

namespace platform {
namespace {

constexpr const wchar_t* NewFileSuffix = L".tqnew";
constexpr size_t LongPath = 32768;

uint16_t HostError(HostDirection direction) { return DosErrorFromHost(static_cast<int>(GetLastError()), direction); }

// The file a host path stands for: a symbolic link's final target, else the
// name itself.
uint16_t TargetOf(const char* hostPath, std::wstring& target) {
    const uint16_t named = HostPathToWide(hostPath, target);
    if (named != DosOk) return named;
    // A full path: the replace takes nothing relative.
    std::wstring full(LongPath, L'\0');
    const DWORD length = GetFullPathNameW(target.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0 || length >= full.size()) return HostError(HostDirection::Other);
    target.assign(full.data(), length);
    // The name as the directory holds it, in its own case: the new file
    // takes that name, not the one the program asked for.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(target.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        const size_t slash = target.find_last_of(L"\\/");
        target = target.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + found.cFileName;
    }
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return DosOk;
    HANDLE file = CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return DosOk;
    std::wstring final(LongPath, L'\0');
    const DWORD n = GetFinalPathNameByHandleW(file, final.data(), static_cast<DWORD>(final.size()), 0);
    CloseHandle(file);
    if (n > 0 && n < final.size()) target.assign(final.data(), n);
    return DosOk;
}

// Wide paths of the replacement are kept as UTF-16 code units in the
// replacement's strings, two bytes each, so that nothing is lost.
std::string Pack(const std::wstring& wide) {
    return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t));
}
std::wstring Unpack(const std::string& packed) {
    return std::wstring(reinterpret_cast<const wchar_t*>(packed.data()), packed.size() / sizeof(wchar_t));
}

int64_t TicksOf(const FILETIME& time) {
    return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// What stands at a path now: opened for no access (which neither blocks nor
// disturbs a device), its type and identity read from the handle.
uint16_t StampAt(const std::wstring& path, FileStamp& stamp) {
    stamp = FileStamp{};
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return DosOk;
        return DosErrorFromHost(static_cast<int>(error), HostDirection::Other);
    }
    BY_HANDLE_FILE_INFORMATION info;
    stamp.kind = FileKindOfHandle(file, info);
    CloseHandle(file);
    if (stamp.kind == FileKind::Regular || stamp.kind == FileKind::Directory) {
        stamp.links = info.nNumberOfLinks;
        stamp.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        stamp.device = info.dwVolumeSerialNumber;
        stamp.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
        stamp.modified = TicksOf(info.ftLastWriteTime);
    }
    return DosOk;
}

}  // namespace

// A new file is made as Windows makes one, whatever the model.
uint16_t CheckReplacement(const char* hostPath, ReplacementCheck& check, const char* /*modelPath*/) {
    check = ReplacementCheck{};
    std::wstring target;
    const uint16_t found = TargetOf(hostPath, target);
    if (found != DosOk) return found;
    // ReplaceFileW keeps the owner; the directory's rights show only when
    // the new file is made.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    check.writable = attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    return StampAt(target, check.stamp);
}

uint16_t BeginReplacement(const char* hostPath, Replacement& replacement, const char* /*modelPath*/) {
    replacement = Replacement{};
    std::wstring target;
    const uint16_t found = TargetOf(hostPath, target);
    if (found != DosOk) return found;
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return DosAccessDenied;
    // Only a file's bytes are replaced: a device or a directory would
    // become a file.
    FileStamp old;
    const uint16_t looked = StampAt(target, old);
    if (looked != DosOk) return looked;
    if (old.kind != FileKind::Missing && old.kind != FileKind::Regular) return DosAccessDenied;
    const std::wstring newPath = target + NewFileSuffix;
    HANDLE file =
        CreateFileW(newPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HostError(HostDirection::Writing);
    replacement.host = reinterpret_cast<intptr_t>(file);
    replacement.newPath = Pack(newPath);
    replacement.targetPath = Pack(target);
    return DosOk;
}

uint16_t WriteReplacement(Replacement& replacement, const void* bytes, uint32_t count, uint32_t& written) {
    CheckBreak();
    written = 0;
    DWORD done = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(replacement.host), bytes, count, &done, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return DosOk;
        return HostError(HostDirection::Writing);
    }
    written = done;
    return DosOk;
}

uint16_t CommitReplacement(Replacement& replacement) {
    CheckBreak();
    HANDLE file = reinterpret_cast<HANDLE>(replacement.host);
    uint16_t code = DosOk;
    if (!FlushFileBuffers(file)) code = HostError(HostDirection::Writing);
    CloseHandle(file);
    replacement.host = -1;
    const std::wstring newPath = Unpack(replacement.newPath);
    const std::wstring target = Unpack(replacement.targetPath);
    if (code == DosOk && replacement.checkUnchanged) {
        FileStamp now;
        code = StampAt(target, now);
        if (code == DosOk && !(now == replacement.unchanged)) code = ReplacedFileChanged;
    }
    if (code == DosOk) {
        const bool exists = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
        const bool moved = exists ? ReplaceFileW(target.c_str(), newPath.c_str(), nullptr,
                                                 REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                                  : MoveFileExW(newPath.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        if (!moved) code = HostError(HostDirection::Writing);
    }
    if (code != DosOk) DeleteFileW(newPath.c_str());
    return code;
}

void AbandonReplacement(Replacement& replacement) {
    if (replacement.host == -1) return;
    CloseHandle(reinterpret_cast<HANDLE>(replacement.host));
    DeleteFileW(Unpack(replacement.newPath).c_str());
    replacement.host = -1;
}

}  // namespace platform
