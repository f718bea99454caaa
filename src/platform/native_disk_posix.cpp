// The native disk on POSIX file descriptors. Reads, seeks and writes go
// through the read-ahead (read_ahead_posix.h); a board's files are reached
// through the walk of trusted_path_posix.h. Sharing codes are accepted and
// enforced by nobody, as POSIX has no mandatory sharing.
#include "platform/native_disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/break_check.h"
#include "platform/disk_write_posix.h"
#include "platform/dos_errors.h"
#include "platform/file_kind_posix.h"
#include "platform/host_names_posix.h"
#include "platform/link_refusal.h"
#include "platform/read_ahead_posix.h"
#include "platform/trusted_path_posix.h"

namespace platform::native {
namespace {

constexpr mode_t CreateMode = 0666;
constexpr mode_t SpoolMode = 0600;
constexpr const char* SpoolTemplate = "/tqspool-XXXXXX";
constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

uint16_t HostError(HostDirection direction) { return DosErrorFromHost(errno, direction); }

int DescriptorOf(const NativeFile& file) { return static_cast<int>(file.host); }

// DOS refuses to write a file marked read-only; on the host that is a file
// without any write permission bit.
bool IsReadOnly(const struct stat& info) { return S_ISREG(info.st_mode) && (info.st_mode & AnyWriteBit) == 0; }

// The size of an open file as the host has it.
uint16_t SizeOfDescriptor(int fd, int64_t& size) {
    struct stat info;
    if (fstat(fd, &info) != 0) return HostError(HostDirection::Other);
    size = info.st_size;
    return DosOk;
}

// An opened descriptor as a native file of its kind.
uint16_t Opened(int fd, NativeFile& file) {
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const uint16_t code = HostError(HostDirection::Other);
        close(fd);
        return code;
    }
    file = NativeFile{fd, FileKindOfMode(info.st_mode)};
    return DosOk;
}

// Non-blocking only for the open itself, so that a FIFO cannot hang it.
int OpenWithoutWaiting(int directory, const char* name, int flags) {
    const int fd = openat(directory, name, flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, CreateMode);
    if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int OpenFlagsOf(const OpenRequest& request) {
    const int access = request.read && request.write ? O_RDWR : request.write ? O_WRONLY : O_RDONLY;
    return access | (request.create ? O_CREAT | O_TRUNC : 0);
}

// The host path of a request: a DOS name is found on the host first.
uint16_t HostPathOf(const OpenRequest& request, std::string& path) {
    if (request.place == Place::DosName) return ResolveDosName(request.name, path);
    path = request.name;
    return DosOk;
}

// Walks a board's path under the rule of trust (trusted_path_posix.h); the
// refusal of a link is remembered for LastLinkRefusal.
uint16_t WalkBoardPath(const std::string& path, TrustedPlace& place) {
    LinkRefusal refusal;
    if (const int error = WalkTrustedPath(path.c_str(), place, refusal)) {
        SetLastLinkRefusal(refusal);
        return DosErrorFromHost(error, HostDirection::Other);
    }
    return DosOk;
}

// Opens a file of the board: the path is walked so that no link is followed
// that the rule of trust refuses, and the final name is opened in the
// directory the walk reached, without following a link. A link that takes
// the name between the walk and the open is walked again, and so judged by
// the rule too.
uint16_t OpenInBoard(const std::string& path, int flags, int& fd) {
    for (int walks = 0;; ++walks) {
        TrustedPlace place;
        if (const uint16_t code = WalkBoardPath(path, place)) return code;
        fd = OpenWithoutWaiting(place.directory, place.name.c_str(), flags | O_NOFOLLOW);
        if (fd >= 0) return DosOk;
        if (errno != ELOOP || walks == MaxLinksFollowed) return HostError(HostDirection::Other);
    }
}

}  // namespace

uint16_t CheckReadOnly(const OpenRequest& request, bool& readOnly) {
    readOnly = false;
    if (request.place != Place::HostPath) SetLastLinkRefusal({});
    std::string path;
    if (const uint16_t code = HostPathOf(request, path)) return code;
    struct stat info;
    if (request.place == Place::HostPath) {
        readOnly = stat(path.c_str(), &info) == 0 && IsReadOnly(info);
        return DosOk;
    }
    TrustedPlace place;
    if (const uint16_t code = WalkBoardPath(path, place)) return code;
    readOnly = fstatat(place.directory, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && IsReadOnly(info);
    return DosOk;
}

uint16_t Open(const OpenRequest& request, NativeFile& file) {
    if (request.place != Place::HostPath) SetLastLinkRefusal({});
    std::string path;
    if (const uint16_t code = HostPathOf(request, path)) return code;
    int fd;
    if (request.place == Place::HostPath) {
        fd = OpenWithoutWaiting(AT_FDCWD, path.c_str(), OpenFlagsOf(request));
        if (fd < 0) return HostError(HostDirection::Other);
    } else if (const uint16_t code = OpenInBoard(path, OpenFlagsOf(request), fd)) {
        return code;
    }
    return Opened(fd, file);
}

uint16_t OpenStream(const char* hostPath, NativeFile& file) {
    // The open waits for a FIFO's writer; a break signal interrupts it (the
    // signals are caught without SA_RESTART) and the break check ends the run.
    int fd;
    while ((fd = open(hostPath, O_RDONLY | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR) CheckBreak();
    if (fd < 0) return HostError(HostDirection::Other);
    return Opened(fd, file);
}

uint16_t OpenStandardInput(NativeFile& file) {
    // A standard input the process was started without is held write-only
    // (StartHostProcess): it is the closed handle it stands for.
    if ((fcntl(STDIN_FILENO, F_GETFL) & O_ACCMODE) == O_WRONLY) return DosInvalidHandle;
    const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return HostError(HostDirection::Other);
    return Opened(fd, file);
}

uint16_t OpenSpool(NativeFile& file) {
    const std::string directory = SpoolDirectory();
    int fd = -1;
#ifdef O_TMPFILE
    fd = open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, SpoolMode);
#endif
    if (fd < 0) {
        // Without O_TMPFILE (or a file system that lacks it): a named file,
        // unlinked at once.
        std::string path = directory + SpoolTemplate;
        fd = mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) return HostError(HostDirection::Other);
        unlink(path.c_str());
    }
    return Opened(fd, file);
}

uint16_t Close(const NativeFile& file) {
    ForgetReadAheadOf(DescriptorOf(file));
    if (close(DescriptorOf(file)) != 0 && errno != EINTR) return HostError(HostDirection::Writing);
    return DosOk;
}

uint16_t Read(const NativeFile& file, void* buffer, uint16_t count, uint16_t& bytesRead) {
    if (ReadInReadAhead(DescriptorOf(file), buffer, count, bytesRead)) return DosOk;
    return ReadWithReadAhead(DescriptorOf(file), file.kind == FileKind::Regular, buffer, count, bytesRead);
}

bool ReadRun(const NativeFile& file, uint16_t block, uint16_t blocks, char*& bytes, uint16_t& bytesRead,
             uint16_t& code) {
    return ReadRunWithReadAhead(DescriptorOf(file), block, blocks, bytes, bytesRead, code);
}

uint16_t Write(const NativeFile& file, const void* buffer, uint16_t count, uint16_t& bytesWritten) {
    // Whichever handle writes, the read-ahead may hold the old bytes of the
    // same file: DOS's buffers are shared, so later reads see the new ones.
    DropReadAhead();
    size_t written = 0;
    const uint16_t code = WriteUntilDiskFull(DescriptorOf(file), buffer, count, written);
    bytesWritten = static_cast<uint16_t>(written);
    return code;
}

uint16_t CutAtPosition(const NativeFile& file) {
    DropReadAhead();
    const off_t position = lseek(DescriptorOf(file), 0, SEEK_CUR);
    if (position < 0 || ftruncate(DescriptorOf(file), position) != 0) return HostError(HostDirection::Writing);
    return DosOk;
}

uint16_t Position(const NativeFile& file, int64_t& position) {
    off_t offset;
    if (!PositionInReadAhead(DescriptorOf(file), offset)) offset = lseek(DescriptorOf(file), 0, SEEK_CUR);
    if (offset < 0) return HostError(HostDirection::Other);
    position = offset;
    return DosOk;
}

uint16_t Size(const NativeFile& file, int64_t& size) {
    off_t bytes;
    if (SizeInReadAhead(DescriptorOf(file), bytes)) {
        size = bytes;
        return DosOk;
    }
    if (const uint16_t code = SizeOfDescriptor(DescriptorOf(file), size)) return code;
    KeepSizeInReadAhead(DescriptorOf(file), size);
    return DosOk;
}

uint16_t MoveTo(const NativeFile& file, int64_t position) {
    if (MoveInReadAhead(DescriptorOf(file), position)) return DosOk;
    return lseek(DescriptorOf(file), position, SEEK_SET) < 0 ? HostError(HostDirection::Other) : DosOk;
}

uint16_t Lock(const NativeFile& file, bool lock, uint32_t offset, uint32_t length) {
    struct flock range{};
    const bool readOnly = (fcntl(DescriptorOf(file), F_GETFL) & O_ACCMODE) == O_RDONLY;
    range.l_type = !lock ? F_UNLCK : readOnly ? F_RDLCK : F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    range.l_len = static_cast<off_t>(length);
    if (fcntl(DescriptorOf(file), F_SETLK, &range) != 0) {
        return errno == EACCES || errno == EAGAIN ? DosLockViolation : HostError(HostDirection::Other);
    }
    return DosOk;
}

uint16_t Identify(const NativeFile& file, FileIdentity& identity) {
    struct stat info;
    if (fstat(DescriptorOf(file), &info) != 0) return HostError(HostDirection::Other);
    identity = FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return DosOk;
}

}  // namespace platform::native
