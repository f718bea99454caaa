// The native disk on Win32 file handles. The access of an open becomes
// GENERIC_READ / GENERIC_WRITE and its DOS sharing code becomes Windows share
// flags, so that sharing between this process and the board's programs is
// enforced by Windows as SHARE enforced it under DOS:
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
// opens its file for reading and writing in compatibility mode too.
// FILE_SHARE_DELETE is never given: under DOS no program could delete or
// rename a file that another one had open. Sharing codes 5 to 7 are invalid
// access codes, as under DOS.
#include "platform/native_disk.h"

#include <windows.h>

#include <string>

#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "platform/file_kind_win32.h"
#include "platform/host_names_win32.h"

namespace platform::native {
namespace {

constexpr DWORD ShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr const wchar_t* SpoolPrefix = L"tqs";

uint16_t HostError(HostDirection direction) { return DosErrorFromHost(static_cast<int>(GetLastError()), direction); }

HANDLE HandleOf(const NativeFile& file) { return reinterpret_cast<HANDLE>(file.host); }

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

NativeFile Opened(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    return NativeFile{reinterpret_cast<intptr_t>(file), FileKindOfHandle(file, info)};
}

// The Windows name of a request: a DOS name, or a host path in the ANSI code
// page. A board's files open as any host file: the rule for links in
// directories that others can write is a POSIX host's.
uint16_t WideNameOf(const OpenRequest& request, std::wstring& path) {
    return request.place == Place::DosName ? DosNameToWide(request.name, path) : HostPathToWide(request.name, path);
}

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

}  // namespace

uint16_t CheckReadOnly(const OpenRequest& request, bool& readOnly) {
    readOnly = false;
    std::wstring path;
    if (const uint16_t code = WideNameOf(request, path)) return code;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    readOnly = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
               (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    return DosOk;
}

uint16_t Open(const OpenRequest& request, NativeFile& file) {
    DWORD share;
    if (!ShareFlagsFor(request.sharing, share)) return DosInvalidAccessCode;
    std::wstring path;
    if (const uint16_t code = WideNameOf(request, path)) return code;
    const DWORD access = (request.read ? GENERIC_READ : 0) | (request.write ? GENERIC_WRITE : 0);
    const HANDLE opened = CreateFileW(path.c_str(), access, share, nullptr,
                                      request.create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return HostError(HostDirection::Other);
    file = Opened(opened);
    return DosOk;
}

uint16_t OpenStream(const char* hostPath, NativeFile& file) {
    return Open(OpenRequest{hostPath, Place::HostPath, true, false, SharingDenyNone}, file);
}

uint16_t OpenStandardInput(NativeFile& file) {
    const HANDLE process = GetCurrentProcess();
    HANDLE input = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(process, GetStdHandle(STD_INPUT_HANDLE), process, &input, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return HostError(HostDirection::Other);
    }
    file = Opened(input);
    return DosOk;
}

uint16_t OpenSpool(NativeFile& file) {
    wchar_t directory[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, directory) == 0 || GetTempFileNameW(directory, SpoolPrefix, 0, path) == 0) {
        return HostError(HostDirection::Other);
    }
    // The file was made by GetTempFileNameW; this open takes it over and the
    // host removes it at the close.
    const HANDLE opened = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        const uint16_t code = HostError(HostDirection::Other);
        DeleteFileW(path);
        return code;
    }
    file = NativeFile{reinterpret_cast<intptr_t>(opened), FileKind::Regular};
    return DosOk;
}

uint16_t Close(const NativeFile& file) {
    return ::CloseHandle(HandleOf(file)) ? DosOk : HostError(HostDirection::Writing);
}

uint16_t Read(const NativeFile& file, void* buffer, uint16_t count, uint16_t& bytesRead) {
    DWORD n = 0;
    if (!ReadFile(HandleOf(file), buffer, count, &n, nullptr)) {
        // A pipe whose writer has gone has ended, as a file at its end.
        if (GetLastError() == ERROR_BROKEN_PIPE) return DosOk;
        return HostError(HostDirection::Reading);
    }
    bytesRead = static_cast<uint16_t>(n);
    return DosOk;
}

// Windows keeps its own read-ahead: a run is one read.
bool ReadRun(const NativeFile&, uint16_t, uint16_t, char*&, uint16_t&, uint16_t&) { return false; }

uint16_t Write(const NativeFile& file, const void* buffer, uint16_t count, uint16_t& bytesWritten) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    DWORD total = 0;
    while (total < count) {
        DWORD n = 0;
        if (!WriteFile(HandleOf(file), in + total, count - total, &n, nullptr)) {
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

uint16_t CutAtPosition(const NativeFile& file) {
    return SetEndOfFile(HandleOf(file)) ? DosOk : HostError(HostDirection::Writing);
}

uint16_t Position(const NativeFile& file, int64_t& position) {
    LARGE_INTEGER none;
    none.QuadPart = 0;
    LARGE_INTEGER now;
    if (!SetFilePointerEx(HandleOf(file), none, &now, FILE_CURRENT)) return HostError(HostDirection::Other);
    position = now.QuadPart;
    return DosOk;
}

uint16_t Size(const NativeFile& file, int64_t& size) {
    LARGE_INTEGER bytes;
    if (!GetFileSizeEx(HandleOf(file), &bytes)) return HostError(HostDirection::Other);
    size = bytes.QuadPart;
    return DosOk;
}

uint16_t MoveTo(const NativeFile& file, int64_t position) {
    LARGE_INTEGER distance;
    distance.QuadPart = position;
    return SetFilePointerEx(HandleOf(file), distance, nullptr, FILE_BEGIN) ? DosOk : HostError(HostDirection::Other);
}

uint16_t Lock(const NativeFile& file, bool lock, uint32_t offset, uint32_t length) {
    const BOOL done =
        lock ? LockFile(HandleOf(file), offset, 0, length, 0) : UnlockFile(HandleOf(file), offset, 0, length, 0);
    return done ? DosOk : HostError(HostDirection::Other);
}

uint16_t Identify(const NativeFile& file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(HandleOf(file), &info)) return HostError(HostDirection::Other);
    identity = FileIdentity{info.dwVolumeSerialNumber,
                            (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return DosOk;
}

}  // namespace platform::native
