// What the POSIX host gives besides its native disk (native_disk_posix.cpp):
// the host-path queries of host_files.h, the date, the standard output and
// standard error. The break check, the version, process end and the DOS file
// services are the same on every host (break_check.cpp, dos_services.cpp).
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/break_check.h"
#include "platform/cp437.h"
#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "platform/file_kind_posix.h"
#include "platform/host_files.h"
#include "platform/preview_date.h"
#include "platform/trusted_path_posix.h"

namespace platform {
namespace {

constexpr const char* SpoolDefaultDirectory = "/tmp";

// Reads errno as the last failed call left it, so call it before anything else can overwrite that
// value.
uint16_t HostError(HostDirection direction) { return DosErrorFromHost(errno, direction); }

}  // namespace

// stat follows links, so a link gives its target's kind. Too many links in a chain (ELOOP) is told
// apart; any other failure, a refused search of a directory included, counts as Missing.
FileKind KindOfHostPath(const char* hostPath) {
    struct stat info;
    if (stat(hostPath, &info) != 0) return errno == ELOOP ? FileKind::LinkLoop : FileKind::Missing;
    return FileKindOfMode(info.st_mode);
}

uint16_t DescribeHostPath(const char* hostPath, FileIdentity& identity, FileKind& kind) {
    CheckBreak();
    identity = FileIdentity{};
    kind = FileKind::Missing;
    struct stat info;
    if (stat(hostPath, &info) != 0) return HostError(HostDirection::Other);
    // Device and inode number together name the file itself, so two hard links to it give equal
    // identities.
    identity = FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    kind = FileKindOfMode(info.st_mode);
    return DosOk;
}

// A TMPDIR that is set but empty counts as unset.
std::string SpoolDirectory() {
    const char* given = getenv("TMPDIR");
    return given != nullptr && given[0] != '\0' ? given : SpoolDefaultDirectory;
}

std::string OwnerOfHostPath(const char* hostPath) {
    struct stat info;
    return stat(hostPath, &info) == 0 ? UserNameOf(info.st_uid) : std::string();
}

std::string CallingUserName() { return UserNameOf(geteuid()); }

// A link whose target is gone counts as not existing, since stat looks at the target.
bool HostPathExists(const char* hostPath) {
    struct stat info;
    return stat(hostPath, &info) == 0;
}

uint16_t CheckHostDirectory(const char* hostPath) {
    struct stat info;
    if (stat(hostPath, &info) != 0) return HostError(HostDirection::Other);
    if (!S_ISDIR(info.st_mode)) return DosPathNotFound;
    // On a directory X_OK asks for search permission, which reaching any name in it needs; being
    // able to list it is not checked.
    return access(hostPath, X_OK) == 0 ? DosOk : HostError(HostDirection::Other);
}

DosDate GetDate() {
    const PreviewDate preview = ReadPreviewDate();
    if (preview.state == PreviewState::Valid) return preview.date;
    const time_t now = time(nullptr);
    struct tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 95 and 11 become 1995 and 12; tm_wday already
    // has 0 for Sunday.
    return DosDate{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                   static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_wday)};
}

std::string CurrentDirectoryName() {
    std::string path(PATH_MAX, '\0');
    // A path can be longer than PATH_MAX, so ERANGE doubles the buffer and asks again; other
    // errors give the empty name.
    while (getcwd(path.data(), path.size()) == nullptr) {
        if (errno != ERANGE) return {};
        path.resize(path.size() * 2);
    }
    // The string still has the buffer's full length; cut it at the NUL getcwd wrote.
    path.resize(path.find('\0'));
    return Utf8ToCp437(path);
}

void WriteStandardErrorLine(std::string_view line) {
    const std::string text = Cp437ToUtf8(line) + "\n";
    size_t done = 0;
    // A write may take only part of the text, so the next one goes on from `done`; an interrupted
    // one is repeated.
    while (done < text.size()) {
        const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void WriteStandardOutput(char c) {
    ssize_t n;
    // Only an interrupted write is repeated, so the character is not lost to a signal.
    do {
        n = write(STDOUT_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
}

}  // namespace platform
