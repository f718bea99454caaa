// What the Windows host gives besides its native disk
// (native_disk_win32.cpp): the host-path queries of host_files.h, the date,
// the standard output and standard error. The break check, the version,
// process end and the DOS file services are the same on every host
// (break_check.cpp, dos_services.cpp).
#include <windows.h>

#include <string>

#include "platform/break_check.h"
#include "platform/cp437.h"
#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "platform/file_kind_win32.h"
#include "platform/host_files.h"
#include "platform/host_names_win32.h"
#include "platform/link_refusal.h"
#include "platform/preview_date.h"

namespace platform {
namespace {

// The code page of the program's texts, for a host text shown in them.
constexpr UINT Cp437CodePage = 437;
constexpr DWORD ShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

uint16_t HostError(HostDirection direction) { return DosErrorFromHost(static_cast<int>(GetLastError()), direction); }

// An open without access only looks at the file, whoever else has it open
// and however they share it; a directory needs the backup flag to be opened
// at all. What it opens, FileKindOfHandle tells.
HANDLE OpenToLookAt(const std::wstring& path) {
    return CreateFileW(path.c_str(), 0, ShareReadWrite | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

// The rule for links in directories that others can write is a POSIX
// host's (trusted_path_posix.h): here a board's file opens as a host file
// does, and no link is refused.
LinkRefusal LastLinkRefusal() { return {}; }

FileKind KindOfHostPath(const char* hostPath) {
    std::wstring path;
    if (HostPathToWide(hostPath, path) != DosOk) return FileKind::Missing;
    const HANDLE file = OpenToLookAt(path);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_CANT_RESOLVE_FILENAME ? FileKind::LinkLoop : FileKind::Missing;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const FileKind kind = FileKindOfHandle(file, info);
    ::CloseHandle(file);
    return kind;
}

uint16_t DescribeHostPath(const char* hostPath, FileIdentity& identity, FileKind& kind) {
    CheckBreak();
    identity = FileIdentity{};
    kind = FileKind::Missing;
    std::wstring path;
    if (const uint16_t code = HostPathToWide(hostPath, path)) return code;
    const HANDLE file = OpenToLookAt(path);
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
