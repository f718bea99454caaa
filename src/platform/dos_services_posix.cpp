// DOS file services on POSIX file descriptors, the date and the standard
// output. Reads go through the read-ahead (read_ahead_posix.h); the break
// check, the version and process end are the same on every host
// (break_check.cpp, dos_services.cpp).
#include <fcntl.h>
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
#include "platform/handle_table.h"
#include "platform/host_files.h"
#include "platform/host_names_posix.h"
#include "platform/link_refusal.h"
#include "platform/preview_date.h"
#include "platform/read_ahead_posix.h"
#include "platform/trusted_path_posix.h"

namespace platform {
namespace {

constexpr mode_t CreateMode = 0666;
constexpr mode_t SpoolMode = 0600;
constexpr const char* SpoolTemplate = "/tqspool-XXXXXX";
constexpr const char* SpoolDefaultDirectory = "/tmp";
constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr uint8_t LockOperation = 0;
constexpr uint8_t UnlockOperation = 1;

struct HandleSlot {
    int fd = -1;
    bool regularFile = false;
    // The directions the access code allowed; DOS refuses the other one.
    bool canRead = false;
    bool canWrite = false;

    bool InUse() const { return fd >= 0; }
};
HandleTable<HandleSlot> Handles;

uint16_t HostError(HostDirection direction) { return DosErrorFromHost(errno, direction); }

bool HasFreeSlot() { return LowestFreeHandle(Handles) != NoHandle; }

// Puts an opened descriptor into the lowest free slot; a stream to read may
// also be a pipe, a FIFO or a socket.
uint16_t TakeSlot(int fd, DosHandle& handle, bool stream = false) {
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const uint16_t code = HostError(HostDirection::Other);
        close(fd);
        return code;
    }
    // DOS knows files and character devices only: anything else is refused
    // as a directory is. A FIFO read could wait for ever on a writer that
    // never writes, and a FIFO or block device holds no file's bytes.
    const bool pipe = S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
    if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode) && !(stream && pipe)) {
        close(fd);
        return DosAccessDenied;
    }
    const DosHandle slot = LowestFreeHandle(Handles);
    if (slot == NoHandle) {
        close(fd);
        return DosTooManyOpenFiles;
    }
    const int accessMode = fcntl(fd, F_GETFL) & O_ACCMODE;
    Handles[slot].fd = fd;
    Handles[slot].regularFile = S_ISREG(info.st_mode);
    Handles[slot].canRead = accessMode != O_WRONLY;
    Handles[slot].canWrite = accessMode != O_RDONLY;
    handle = slot;
    return DosOk;
}

// DOS refuses to open for writing, or to create over, a file marked read-only;
// on the host that is a file without any write permission bit.
bool IsReadOnlyFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & AnyWriteBit) == 0;
}

// A seek of the descriptor itself; the position is 0 when it fails.
uint16_t MoveDescriptor(DosHandle handle, int32_t offset, uint8_t method, int32_t& position) {
    position = 0;
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    int whence;
    switch (method) {
        case SeekFromStart: whence = SEEK_SET; break;
        case SeekFromCurrent: whence = SEEK_CUR; break;
        case SeekFromEnd: whence = SEEK_END; break;
        default: return DosInvalidFunction;
    }
    // Where the pointer stands, to put it back when the seek lands beyond
    // what a DOS position holds.
    const off_t before = lseek(slot->fd, 0, SEEK_CUR);
    if (before < 0) return HostError(HostDirection::Other);
    const off_t result = lseek(slot->fd, offset, whence);
    if (result < 0) return errno == EINVAL ? DosInvalidFunction : HostError(HostDirection::Other);
    if (result > MaxDosPosition) {
        lseek(slot->fd, before, SEEK_SET);
        return CriticalSeekError;
    }
    position = static_cast<int32_t>(result);
    return DosOk;
}

// A read that the read-ahead's buffer does not serve at once: the handle is
// looked up and checked, and the read-ahead reads through its descriptor.
uint16_t ReadThroughSlot(DosHandle handle, void* buffer, uint16_t count, uint16_t& bytesRead) {
    bytesRead = 0;
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    if (!slot->canRead) return DosAccessDenied;
    return ReadWithReadAhead(handle, slot->fd, slot->regularFile, buffer, count, bytesRead);
}

// The open flags of an access code; false for a code DOS refuses.
bool OpenFlagsFor(uint8_t accessCode, int& flags) {
    switch (accessCode & AccessBits) {
        case AccessRead: flags = O_RDONLY; return true;
        case AccessWrite: flags = O_WRONLY; return true;
        case AccessReadWrite: flags = O_RDWR; return true;
        default: return false;
    }
}

// Opens an existing host file into the lowest free slot.
uint16_t OpenExisting(const std::string& path, int flags, DosHandle& handle) {
    if (flags != O_RDONLY && IsReadOnlyFile(path)) return DosAccessDenied;
    if (!HasFreeSlot()) return DosTooManyOpenFiles;
    // Non-blocking only for the open itself, so that a FIFO cannot hang it.
    const int fd = open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return HostError(HostDirection::Other);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return TakeSlot(fd, handle);
}

// Opens a file of the board: the path is walked so that no link is followed
// that the rule of trust refuses (trusted_path_posix.h), and the final name
// is opened in the directory the walk reached, without following a link. A
// link that takes the name between the walk and the open is walked again,
// and so judged by the rule too. `refuseReadOnly`: as DOS refuses to write
// a file marked read-only, one without any write bit. The refusal of a link
// is remembered for LastLinkRefusal. Returns 0 and the descriptor, or a DOS
// error code.
uint16_t OpenInBoard(const std::string& path, int flags, bool refuseReadOnly, int& fd) {
    SetLastLinkRefusal({});
    for (int walks = 0;; ++walks) {
        TrustedPlace place;
        LinkRefusal refusal;
        if (const int error = WalkTrustedPath(path.c_str(), place, refusal)) {
            SetLastLinkRefusal(refusal);
            return DosErrorFromHost(error, HostDirection::Other);
        }
        struct stat info;
        if (refuseReadOnly && fstatat(place.directory, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && (info.st_mode & AnyWriteBit) == 0) {
            return DosAccessDenied;
        }
        // Without a free handle the open fails before a create can empty the file.
        if (!HasFreeSlot()) return DosTooManyOpenFiles;
        // Non-blocking only for the open itself, so that a FIFO cannot hang it.
        fd = openat(place.directory, place.name.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK,
                    CreateMode);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return DosOk;
        }
        if (errno != ELOOP || walks == MaxLinksFollowed) return HostError(HostDirection::Other);
    }
}

// Opens an existing file of the board into the lowest free slot.
uint16_t OpenExistingInBoard(const std::string& path, int flags, DosHandle& handle) {
    int fd;
    if (const uint16_t code = OpenInBoard(path, flags, flags != O_RDONLY, fd)) return code;
    return TakeSlot(fd, handle);
}

}  // namespace

uint16_t OpenHandle(const char* name, uint8_t accessCode, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    SetLastLinkRefusal({});
    int flags;
    if (!OpenFlagsFor(accessCode, flags)) return DosInvalidAccessCode;
    std::string path;
    if (const uint16_t code = ResolveDosName(name, path)) return code;
    return OpenExistingInBoard(path, flags, handle);
}

uint16_t OpenHostFile(const char* hostPath, uint8_t accessCode, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    int flags;
    if (!OpenFlagsFor(accessCode, flags)) return DosInvalidAccessCode;
    return OpenExisting(hostPath, flags, handle);
}

uint16_t OpenBoardFile(const char* hostPath, uint8_t accessCode, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    SetLastLinkRefusal({});
    int flags;
    if (!OpenFlagsFor(accessCode, flags)) return DosInvalidAccessCode;
    return OpenExistingInBoard(hostPath, flags, handle);
}

uint16_t IdentifyHandle(DosHandle handle, FileIdentity& identity) {
    CheckBreak();
    identity = FileIdentity{};
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    struct stat info;
    if (fstat(slot->fd, &info) != 0) return HostError(HostDirection::Other);
    identity = FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return DosOk;
}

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
    identity = FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    kind = FileKindOfMode(info.st_mode);
    return DosOk;
}

uint16_t OpenHostStream(const char* hostPath, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    if (!HasFreeSlot()) return DosTooManyOpenFiles;
    // The open waits for a FIFO's writer; a break signal interrupts it (the
    // signals are caught without SA_RESTART) and the break check ends the run.
    int fd;
    while ((fd = open(hostPath, O_RDONLY | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR) CheckBreak();
    if (fd < 0) return HostError(HostDirection::Other);
    return TakeSlot(fd, handle, true);
}

uint16_t OpenStandardInputStream(DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    if (!HasFreeSlot()) return DosTooManyOpenFiles;
    // A standard input the process was started without is held write-only
    // (StartHostProcess): it is the closed handle it stands for.
    if ((fcntl(STDIN_FILENO, F_GETFL) & O_ACCMODE) == O_WRONLY) return DosInvalidHandle;
    const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return HostError(HostDirection::Other);
    return TakeSlot(fd, handle, true);
}

uint16_t OpenSpoolFile(DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    if (!HasFreeSlot()) return DosTooManyOpenFiles;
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
    return TakeSlot(fd, handle);
}

std::string SpoolDirectory() {
    const char* given = getenv("TMPDIR");
    return given != nullptr && given[0] != '\0' ? given : SpoolDefaultDirectory;
}

std::string OwnerOfHostPath(const char* hostPath) {
    struct stat info;
    return stat(hostPath, &info) == 0 ? UserNameOf(info.st_uid) : std::string();
}

std::string CallingUserName() { return UserNameOf(geteuid()); }

bool HostPathExists(const char* hostPath) {
    struct stat info;
    return stat(hostPath, &info) == 0;
}

uint16_t CheckHostDirectory(const char* hostPath) {
    struct stat info;
    if (stat(hostPath, &info) != 0) return HostError(HostDirection::Other);
    if (!S_ISDIR(info.st_mode)) return DosPathNotFound;
    return access(hostPath, X_OK) == 0 ? DosOk : HostError(HostDirection::Other);
}

uint16_t CreateHandle(const char* name, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    SetLastLinkRefusal({});
    std::string path;
    if (const uint16_t code = ResolveDosName(name, path)) return code;
    int fd;
    if (const uint16_t code = OpenInBoard(path, O_RDWR | O_CREAT | O_TRUNC, true, fd)) return code;
    return TakeSlot(fd, handle);
}

uint16_t CloseHandle(DosHandle handle) {
    CheckBreak();
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    ForgetReadAheadOf(handle);
    const int fd = slot->fd;
    slot->fd = -1;
    if (close(fd) != 0 && errno != EINTR) return HostError(HostDirection::Writing);
    return DosOk;
}

uint16_t ReadHandle(DosHandle handle, void* buffer, uint16_t count, uint16_t& bytesRead) {
    CheckBreak();
    if (ReadInReadAhead(handle, buffer, count, bytesRead)) return DosOk;
    return ReadThroughSlot(handle, buffer, count, bytesRead);
}

uint16_t ReadHandleRun(DosHandle handle, uint16_t block, uint16_t blocks, char*& bytes, uint16_t& bytesRead) {
    CheckBreak();
    bytesRead = 0;
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    if (!slot->canRead) return DosAccessDenied;
    // A device's reads give what each one gives: one at a time.
    if (!slot->regularFile) return ReadOneBlockRun(handle, block, bytes, bytesRead);
    return ReadRunWithReadAhead(handle, slot->fd, block, blocks, bytes, bytesRead);
}

uint16_t WriteHandle(DosHandle handle, const void* buffer, uint16_t count, uint16_t& bytesWritten) {
    CheckBreak();
    bytesWritten = 0;
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    if (!slot->canWrite) return DosAccessDenied;
    // Whichever handle writes, the read-ahead may hold the old bytes of the
    // same file: DOS's buffers are shared, so later reads see the new ones.
    DropReadAhead();

    if (count == 0) {
        // DOS sets the end of the file here; devices have none to set.
        if (slot->regularFile) {
            const off_t position = lseek(slot->fd, 0, SEEK_CUR);
            if (position < 0 || ftruncate(slot->fd, position) != 0) {
                return HostError(HostDirection::Writing);
            }
        }
        return DosOk;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    size_t total = 0;
    while (total < count) {
        const ssize_t n = write(slot->fd, in + total, count - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full disk is a short write under DOS, not an error.
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
            bytesWritten = static_cast<uint16_t>(total);
            return HostError(HostDirection::Writing);
        }
        if (n == 0) break;
        total += static_cast<size_t>(n);
    }
    bytesWritten = static_cast<uint16_t>(total);
    return DosOk;
}

uint16_t MoveFilePointer(DosHandle handle, int32_t offset, uint8_t method, int32_t& position) {
    CheckBreak();
    // The read-ahead serves most seeks of its own handle by moving its
    // position; the rest go to the descriptor. Both give the position 0 when
    // the seek fails.
    uint16_t code;
    if (MoveInReadAhead(handle, offset, method, position, code)) return code;
    return MoveDescriptor(handle, offset, method, position);
}

uint16_t GetDeviceInformation(DosHandle handle, uint16_t& info) {
    CheckBreak();
    info = 0;
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    // Only a regular file is a file on a disk; the opens let character
    // devices in besides, which DOS's devices are.
    if (!slot->regularFile) info = DeviceInfoIsDevice;
    return DosOk;
}

uint16_t LockRegion(DosHandle handle, uint8_t operation, uint32_t offset, uint32_t length) {
    CheckBreak();
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    if (operation != LockOperation && operation != UnlockOperation) return DosInvalidFunction;
    struct flock range{};
    const bool readOnly = (fcntl(slot->fd, F_GETFL) & O_ACCMODE) == O_RDONLY;
    range.l_type = operation == UnlockOperation ? F_UNLCK : readOnly ? F_RDLCK : F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(offset);
    range.l_len = static_cast<off_t>(length);
    if (fcntl(slot->fd, F_SETLK, &range) != 0) {
        return errno == EACCES || errno == EAGAIN ? DosLockViolation : HostError(HostDirection::Other);
    }
    return DosOk;
}

DosDate GetDate() {
    const PreviewDate preview = ReadPreviewDate();
    if (preview.state == PreviewState::Valid) return preview.date;
    const time_t now = time(nullptr);
    struct tm local{};
    localtime_r(&now, &local);
    return DosDate{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                   static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_wday)};
}

std::string CurrentDirectoryName() {
    std::string path(PATH_MAX, '\0');
    while (getcwd(path.data(), path.size()) == nullptr) {
        if (errno != ERANGE) return {};
        path.resize(path.size() * 2);
    }
    path.resize(path.find('\0'));
    return Utf8ToCp437(path);
}

void WriteStandardErrorLine(std::string_view line) {
    const std::string text = Cp437ToUtf8(line) + "\n";
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

void WriteStandardOutput(char c) {
    ssize_t n;
    do {
        n = write(STDOUT_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
}

}  // namespace platform
