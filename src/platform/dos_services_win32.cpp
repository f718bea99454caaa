// DOS file services on Win32 file handles, the date and the standard output.
// The break check, the version and process end are the same on every host
// (break_check.cpp, dos_services.cpp).
//
// DOS handles are slots of the process's file table (handle_table.h). The
// access bits of an open become GENERIC_READ / GENERIC_WRITE and the sharing
// bits become Windows share flags, so that sharing between this process and
// the board's programs is enforced by Windows as SHARE enforced it under DOS:
//
//   DOS sharing          share flags                    why
//   deny none   (40h)    FILE_SHARE_READ | _WRITE       others may read and write
//   deny write  (20h)    FILE_SHARE_READ                others may only read
//   deny read   (30h)    FILE_SHARE_WRITE               others may only write
//   deny all    (10h)    none                           nobody else may open it
//   compatibility (00h)  FILE_SHARE_READ | _WRITE       see below
//
// Compatibility mode lets every program on the machine open the file again in
// compatibility mode, for any access, as often as it likes; it refuses only
// opens in the other sharing modes. Windows has no such mode: the nearest is
// to share reading and writing, which keeps what compatibility-mode programs
// rely on (they coexist) and gives up the refusal of the others. The create
// (function 3Ch) opens its file for reading and writing in compatibility mode
// too. FILE_SHARE_DELETE is never given: under DOS no program could delete or
// rename a file that another one had open.
#include <windows.h>

#include <string>

#include "platform/break_check.h"
#include "platform/cp437.h"
#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "platform/file_kind_win32.h"
#include "platform/handle_table.h"
#include "platform/host_files.h"
#include "platform/host_names_win32.h"
#include "platform/link_refusal.h"
#include "platform/preview_date.h"

namespace platform {
namespace {

// The code page of the program's texts, for a host text shown in them.
constexpr UINT Cp437CodePage = 437;
constexpr DWORD ShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr const wchar_t* SpoolPrefix = L"tqs";
constexpr uint8_t LockOperation = 0;
constexpr uint8_t UnlockOperation = 1;

struct HandleSlot {
    HANDLE file = INVALID_HANDLE_VALUE;
    bool diskFile = false;

    bool InUse() const { return file != INVALID_HANDLE_VALUE; }
};
HandleTable<HandleSlot> Handles;

uint16_t HostError(HostDirection direction) { return DosErrorFromHost(static_cast<int>(GetLastError()), direction); }

bool ShareFlagsFor(uint8_t sharing, DWORD& share) {
    switch (sharing) {
        case SharingCompatibility: share = ShareReadWrite; return true;
        case SharingDenyAll: share = 0; return true;
        case SharingDenyWrite: share = FILE_SHARE_READ; return true;
        case SharingDenyRead: share = FILE_SHARE_WRITE; return true;
        case SharingDenyNone: share = ShareReadWrite; return true;
        default: return false;
    }
}

// The access and share flags of an access code; false for a code DOS refuses.
bool FlagsFor(uint8_t accessCode, DWORD& access, DWORD& share) {
    switch (accessCode & AccessBits) {
        case AccessRead: access = GENERIC_READ; break;
        case AccessWrite: access = GENERIC_WRITE; break;
        case AccessReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
        default: return false;
    }
    return ShareFlagsFor(accessCode & SharingBits, share);
}

// Opens or creates a file by its Windows name into a free slot.
uint16_t OpenInSlot(DosHandle slot, const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
                    DosHandle& handle) {
    const HANDLE file = CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HostError(HostDirection::Other);
    Handles[slot].file = file;
    Handles[slot].diskFile = GetFileType(file) == FILE_TYPE_DISK;
    handle = slot;
    return DosOk;
}

// Opens or creates a file into the lowest free slot. The slot is found
// first, so that a create without a free handle leaves no file behind.
uint16_t OpenFile(const char* name, DWORD access, DWORD share, DWORD disposition, DosHandle& handle) {
    const DosHandle slot = LowestFreeHandle(Handles);
    if (slot == NoHandle) return DosTooManyOpenFiles;
    std::wstring path;
    if (const uint16_t code = DosNameToWide(name, path)) return code;
    return OpenInSlot(slot, path, access, share, disposition, handle);
}

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

}  // namespace

uint16_t OpenHandle(const char* name, uint8_t accessCode, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    DWORD access;
    DWORD share;
    if (!FlagsFor(accessCode, access, share)) return DosInvalidAccessCode;
    return OpenFile(name, access, share, OPEN_EXISTING, handle);
}

uint16_t OpenHostFile(const char* hostPath, uint8_t accessCode, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    DWORD access;
    DWORD share;
    if (!FlagsFor(accessCode, access, share)) return DosInvalidAccessCode;
    const DosHandle slot = LowestFreeHandle(Handles);
    if (slot == NoHandle) return DosTooManyOpenFiles;
    std::wstring path;
    if (const uint16_t code = HostPathToWide(hostPath, path)) return code;
    return OpenInSlot(slot, path, access, share, OPEN_EXISTING, handle);
}

// The rule for links in directories that others can write is a POSIX
// host's (trusted_path_posix.h): here a board's file opens as a host file
// does, and no link is refused.
uint16_t OpenBoardFile(const char* hostPath, uint8_t accessCode, DosHandle& handle) {
    return OpenHostFile(hostPath, accessCode, handle);
}

LinkRefusal LastLinkRefusal() { return {}; }

uint16_t IdentifyHandle(DosHandle handle, FileIdentity& identity) {
    CheckBreak();
    identity = FileIdentity{};
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(slot->file, &info)) return HostError(HostDirection::Other);
    identity = FileIdentity{info.dwVolumeSerialNumber,
                            (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return DosOk;
}

FileKind KindOfHostPath(const char* hostPath) {
    std::wstring path;
    if (HostPathToWide(hostPath, path) != DosOk) return FileKind::Missing;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_CANT_RESOLVE_FILENAME ? FileKind::LinkLoop : FileKind::Missing;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
}

uint16_t DescribeHostPath(const char* hostPath, FileIdentity& identity, FileKind& kind) {
    CheckBreak();
    identity = FileIdentity{};
    kind = FileKind::Missing;
    std::wstring path;
    if (const uint16_t code = HostPathToWide(hostPath, path)) return code;
    // An open without access only looks at the file; a directory needs the
    // backup flag to be opened at all.
    const HANDLE file = CreateFileW(path.c_str(), 0, ShareReadWrite | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HostError(HostDirection::Other);
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    const uint16_t code = known ? DosOk : HostError(HostDirection::Other);
    if (known) {
        identity = FileIdentity{info.dwVolumeSerialNumber,
                                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
        kind = FileKindOfHandle(file, info);
    }
    ::CloseHandle(file);
    return code;
}

uint16_t OpenHostStream(const char* hostPath, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    const DosHandle slot = LowestFreeHandle(Handles);
    if (slot == NoHandle) return DosTooManyOpenFiles;
    std::wstring path;
    if (const uint16_t code = HostPathToWide(hostPath, path)) return code;
    return OpenInSlot(slot, path, GENERIC_READ, ShareReadWrite, OPEN_EXISTING, handle);
}

uint16_t OpenStandardInputStream(DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    const DosHandle slot = LowestFreeHandle(Handles);
    if (slot == NoHandle) return DosTooManyOpenFiles;
    const HANDLE process = GetCurrentProcess();
    HANDLE input = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(process, GetStdHandle(STD_INPUT_HANDLE), process, &input, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return HostError(HostDirection::Other);
    }
    Handles[slot].file = input;
    Handles[slot].diskFile = GetFileType(input) == FILE_TYPE_DISK;
    handle = slot;
    return DosOk;
}

uint16_t OpenSpoolFile(DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    const DosHandle slot = LowestFreeHandle(Handles);
    if (slot == NoHandle) return DosTooManyOpenFiles;
    wchar_t directory[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, directory) == 0 || GetTempFileNameW(directory, SpoolPrefix, 0, path) == 0) {
        return HostError(HostDirection::Other);
    }
    // The file was made by GetTempFileNameW; this open takes it over and the
    // host removes it at the close.
    const HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const uint16_t code = HostError(HostDirection::Other);
        DeleteFileW(path);
        return code;
    }
    Handles[slot].file = file;
    Handles[slot].diskFile = true;
    handle = slot;
    return DosOk;
}

std::string SpoolDirectory() {
    wchar_t directory[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, directory);
    if (length == 0 || length > MAX_PATH) return {};
    const int bytes = WideCharToMultiByte(CP_ACP, 0, directory, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string path(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, directory, static_cast<int>(length), path.data(), bytes, nullptr, nullptr);
    return path;
}

// The owner of a file is an account's security identifier on Windows, which
// the messages that name an owner do not show.
std::string OwnerOfHostPath(const char*) { return {}; }

std::string CallingUserName() { return {}; }

bool HostPathExists(const char* hostPath) {
    std::wstring path;
    return HostPathToWide(hostPath, path) == DosOk && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint16_t CheckHostDirectory(const char* hostPath) {
    std::wstring path;
    if (const uint16_t code = HostPathToWide(hostPath, path)) return code;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return HostError(HostDirection::Other);
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? DosOk : DosPathNotFound;
}

uint16_t CreateHandle(const char* name, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    return OpenFile(name, GENERIC_READ | GENERIC_WRITE, ShareReadWrite, CREATE_ALWAYS, handle);
}

uint16_t CloseHandle(DosHandle handle) {
    CheckBreak();
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    const HANDLE file = slot->file;
    slot->file = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(file)) return HostError(HostDirection::Writing);
    return DosOk;
}

uint16_t ReadHandle(DosHandle handle, void* buffer, uint16_t count, uint16_t& bytesRead) {
    CheckBreak();
    bytesRead = 0;
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    DWORD n = 0;
    if (!ReadFile(slot->file, buffer, count, &n, nullptr)) {
        // A pipe whose writer has gone has ended, as a file at its end.
        if (GetLastError() == ERROR_BROKEN_PIPE) return DosOk;
        return HostError(HostDirection::Reading);
    }
    bytesRead = static_cast<uint16_t>(n);
    return DosOk;
}

// Windows keeps its own read-ahead: a run is one read.
uint16_t ReadHandleRun(DosHandle handle, uint16_t block, uint16_t, char*& bytes, uint16_t& bytesRead) {
    return ReadOneBlockRun(handle, block, bytes, bytesRead);
}

uint16_t WriteHandle(DosHandle handle, const void* buffer, uint16_t count, uint16_t& bytesWritten) {
    CheckBreak();
    bytesWritten = 0;
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;

    if (count == 0) {
        // DOS sets the end of the file here; devices have none to set.
        if (slot->diskFile && !SetEndOfFile(slot->file)) return HostError(HostDirection::Writing);
        return DosOk;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    DWORD total = 0;
    while (total < count) {
        DWORD n = 0;
        if (!WriteFile(slot->file, in + total, count - total, &n, nullptr)) {
            const DWORD error = GetLastError();
            total += n;
            bytesWritten = static_cast<uint16_t>(total);
            // A full disk is a short write under DOS, not an error.
            if (IsDiskFull(error)) return DosOk;
            return DosErrorFromHost(static_cast<int>(error), HostDirection::Writing);
        }
        if (n == 0) break;
        total += n;
    }
    bytesWritten = static_cast<uint16_t>(total);
    return DosOk;
}

uint16_t MoveFilePointer(DosHandle handle, int32_t offset, uint8_t method, int32_t& position) {
    CheckBreak();
    position = 0;
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    DWORD from;
    switch (method) {
        case SeekFromStart: from = FILE_BEGIN; break;
        case SeekFromCurrent: from = FILE_CURRENT; break;
        case SeekFromEnd: from = FILE_END; break;
        default: return DosInvalidFunction;
    }
    // Where the pointer stands, to put it back when the seek lands beyond
    // what a DOS position holds.
    LARGE_INTEGER none;
    none.QuadPart = 0;
    LARGE_INTEGER before;
    if (!SetFilePointerEx(slot->file, none, &before, FILE_CURRENT)) return HostError(HostDirection::Other);
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER result;
    if (!SetFilePointerEx(slot->file, distance, &result, from)) return HostError(HostDirection::Other);
    if (result.QuadPart > MaxDosPosition) {
        SetFilePointerEx(slot->file, before, nullptr, FILE_BEGIN);
        return CriticalSeekError;
    }
    position = static_cast<int32_t>(result.QuadPart);
    return DosOk;
}

uint16_t GetDeviceInformation(DosHandle handle, uint16_t& info) {
    CheckBreak();
    info = 0;
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    // NUL, CON, a pipe: anything but a disk file is a device.
    if (!slot->diskFile) info = DeviceInfoIsDevice;
    return DosOk;
}

uint16_t LockRegion(DosHandle handle, uint8_t operation, uint32_t offset, uint32_t length) {
    CheckBreak();
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    BOOL done;
    switch (operation) {
        case LockOperation: done = LockFile(slot->file, offset, 0, length, 0); break;
        case UnlockOperation: done = UnlockFile(slot->file, offset, 0, length, 0); break;
        default: return DosInvalidFunction;
    }
    return done ? DosOk : HostError(HostDirection::Other);
}

DosDate GetDate() {
    const PreviewDate preview = ReadPreviewDate();
    if (preview.state == PreviewState::Valid) return preview.date;
    SYSTEMTIME local;
    GetLocalTime(&local);
    return DosDate{local.wYear, static_cast<uint8_t>(local.wMonth), static_cast<uint8_t>(local.wDay),
                   static_cast<uint8_t>(local.wDayOfWeek)};
}

std::string CurrentDirectoryName() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring path(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, path.data());
    if (length == 0 || length >= size) return {};
    path.resize(length);
    const int bytes =
        WideCharToMultiByte(Cp437CodePage, 0, path.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string name(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(Cp437CodePage, 0, path.data(), static_cast<int>(length), name.data(), bytes, nullptr, nullptr);
    return name;
}

void WriteStandardErrorLine(std::string_view line) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    const std::string text = Cp437ToUtf8(line) + "\r\n";
    DWORD n;
    WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
}

void WriteStandardOutput(char c) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    DWORD n;
    WriteFile(out, &c, 1, &n, nullptr);
}

}  // namespace platform
