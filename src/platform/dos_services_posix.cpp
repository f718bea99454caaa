// DOS file services on POSIX file descriptors.
//
// DOS handles are slots of a 20-entry table (the process's file table under
// DOS); handles 0 to 4 are the standard devices, so files get 5 and up. Reads
// of a regular file are served from one read-ahead buffer, as DOS served them
// from its disk buffers: every call still returns exactly the bytes and counts
// of a direct read, and the file position seen by seeks and writes is the
// logical one.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/break_posix.h"
#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "platform/host_names.h"

namespace platform {
namespace {

constexpr mode_t CreateMode = 0666;
constexpr mode_t AnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr size_t ReadAheadSize = 64 * 1024;
constexpr uint8_t LockOperation = 0;
constexpr uint8_t UnlockOperation = 1;

volatile sig_atomic_t BreakFlag = 0;
BreakHandler TheBreakHandler = nullptr;

struct HandleSlot {
    int fd = -1;
    bool regularFile = false;
    // The directions the access code allowed; DOS refuses the other one.
    bool canRead = false;
    bool canWrite = false;
};
std::array<HandleSlot, HandleTableSize> Handles;

// The read-ahead buffer belongs to one handle at a time. It holds `filled`
// bytes of the file from offset `start` on, and the descriptor's own offset
// stands right behind them. The handle's logical position may be anywhere:
// reads inside the buffer are served from it, and a seek only moves the
// position, so the end test of a record file (where am I, how long is the
// file, back again) keeps the buffer. The descriptor follows the position at
// the next read outside the buffer, or when the buffer is dropped.
struct ReadAhead {
    DosHandle owner = NoHandle;
    off_t start = 0;
    size_t filled = 0;
    off_t position = 0;
    // The file's size, taken at the first seek from the end after the buffer
    // was filled (-1 until then): a view of the file as fresh as its bytes.
    off_t size = -1;
    std::array<unsigned char, ReadAheadSize> bytes;
};
ReadAhead Cache;

void OnBreakSignal(int) { BreakFlag = 1; }

// The break check that DOS makes at each of its file calls.
void CheckBreak() {
    if (!BreakFlag) return;
    BreakFlag = 0;
    if (TheBreakHandler != nullptr) TheBreakHandler();
    TerminateProcess(BreakExitCode);
}

HandleSlot* SlotOf(DosHandle handle) {
    if (handle < FirstFileHandle || handle >= HandleTableSize) return nullptr;
    HandleSlot& slot = Handles[handle];
    return slot.fd >= 0 ? &slot : nullptr;
}

off_t BufferEnd() { return Cache.start + static_cast<off_t>(Cache.filled); }

// Gives the descriptor back its logical position and empties the buffer.
void DropReadAhead() {
    if (Cache.owner == NoHandle) return;
    if (Cache.position != BufferEnd()) {
        if (HandleSlot* slot = SlotOf(Cache.owner)) lseek(slot->fd, Cache.position, SEEK_SET);
    }
    Cache.owner = NoHandle;
    Cache.filled = 0;
}

// The size of an open file, or -1. Kept out of line: its record on the stack
// would weigh on every seek.
[[gnu::noinline]] off_t SizeOf(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 ? info.st_size : -1;
}

// An empty buffer at the descriptor's offset, which is the logical position.
void StartBufferAt(off_t offset) {
    Cache.start = Cache.position = offset;
    Cache.filled = 0;
    Cache.size = -1;
}

void DropReadAheadOf(DosHandle handle) {
    if (Cache.owner == handle) DropReadAhead();
}

uint16_t HostError(HostDirection direction) { return DosErrorFromHost(errno, direction); }

bool HasFreeSlot() {
    for (DosHandle h = FirstFileHandle; h < HandleTableSize; ++h) {
        if (Handles[h].fd < 0) return true;
    }
    return false;
}

// Puts an opened descriptor into a free slot.
uint16_t TakeSlot(int fd, DosHandle& handle) {
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const uint16_t code = HostError(HostDirection::Other);
        close(fd);
        return code;
    }
    // DOS knows files and character devices only: anything else is refused
    // as a directory is. A FIFO read could wait for ever on a writer that
    // never writes, and a FIFO or block device holds no file's bytes.
    if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode)) {
        close(fd);
        return DosAccessDenied;
    }
    for (DosHandle h = FirstFileHandle; h < HandleTableSize; ++h) {
        if (Handles[h].fd < 0) {
            const int accessMode = fcntl(fd, F_GETFL) & O_ACCMODE;
            Handles[h].fd = fd;
            Handles[h].regularFile = S_ISREG(info.st_mode);
            Handles[h].canRead = accessMode != O_WRONLY;
            Handles[h].canWrite = accessMode != O_RDONLY;
            handle = h;
            return DosOk;
        }
    }
    close(fd);
    return DosTooManyOpenFiles;
}

// DOS refuses to open for writing, or to create over, a file marked read-only;
// on the host that is a file without any write permission bit.
bool IsReadOnlyFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & AnyWriteBit) == 0;
}

// Reads straight from the descriptor, retrying interrupted calls. A break
// signal that interrupts the read ends the run here: a device read that waits
// (a terminal) would otherwise never reach the next DOS call's check.
ssize_t ReadDirect(int fd, void* buffer, size_t count) {
    ssize_t n;
    while ((n = read(fd, buffer, count)) < 0 && errno == EINTR) CheckBreak();
    return n;
}

// A seek of the descriptor itself.
[[gnu::noinline]] uint16_t MoveDescriptor(DosHandle handle, int32_t offset, uint8_t method, int32_t& position) {
    HandleSlot* slot = SlotOf(handle);
    if (slot == nullptr) return DosInvalidHandle;
    int whence;
    switch (method) {
        case SeekFromStart: whence = SEEK_SET; break;
        case SeekFromCurrent: whence = SEEK_CUR; break;
        case SeekFromEnd: whence = SEEK_END; break;
        default: return DosInvalidFunction;
    }
    const off_t result = lseek(slot->fd, offset, whence);
    if (result < 0) return errno == EINVAL ? DosInvalidFunction : HostError(HostDirection::Other);
    position = static_cast<int32_t>(result);
    return DosOk;
}

}  // namespace

void InstallBreakSignals() {
    struct sigaction action {};
    action.sa_handler = OnBreakSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Started in the background of a shell, the program must neither stop
    // when it draws on the terminal nor wait to read a key from it.
    signal(SIGTTOU, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
    // Under a file-size limit a write is cut short (EFBIG), which the run
    // reports as a full disk, instead of the process being killed.
    signal(SIGXFSZ, SIG_IGN);
}

bool BreakPending() { return BreakFlag != 0; }

void SetBreakHandler(BreakHandler handler) { TheBreakHandler = handler; }

DosVersion GetDosVersion() { return HostDosVersion; }

uint16_t OpenHandle(const char* name, uint8_t accessCode, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    int flags;
    switch (accessCode & AccessBits) {
        case AccessRead: flags = O_RDONLY; break;
        case AccessWrite: flags = O_WRONLY; break;
        case AccessReadWrite: flags = O_RDWR; break;
        default: return DosInvalidAccessCode;
    }
    std::string path;
    if (const uint16_t code = ResolveDosName(name, path)) return code;
    if (flags != O_RDONLY && IsReadOnlyFile(path)) return DosAccessDenied;
    if (!HasFreeSlot()) return DosTooManyOpenFiles;
    // Non-blocking only for the open itself, so that a FIFO cannot hang it.
    const int fd = open(path.c_str(), flags | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return HostError(HostDirection::Other);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return TakeSlot(fd, handle);
}

uint16_t CreateHandle(const char* name, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    std::string path;
    if (const uint16_t code = ResolveDosName(name, path)) return code;
    if (IsReadOnlyFile(path)) return DosAccessDenied;
    // Without a free handle the create fails before it can empty the file.
    if (!HasFreeSlot()) return DosTooManyOpenFiles;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NONBLOCK,
                        CreateMode);
    if (fd < 0) return HostError(HostDirection::Other);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return TakeSlot(fd, handle);
}

uint16_t CloseHandle(DosHandle handle) {
    CheckBreak();
    HandleSlot* slot = SlotOf(handle);
    if (slot == nullptr) return DosInvalidHandle;
    if (Cache.owner == handle) {
        Cache.owner = NoHandle;
        Cache.filled = 0;
    }
    const int fd = slot->fd;
    slot->fd = -1;
    if (close(fd) != 0 && errno != EINTR) return HostError(HostDirection::Writing);
    return DosOk;
}

uint16_t ReadHandle(DosHandle handle, void* buffer, uint16_t count, uint16_t& bytesRead) {
    CheckBreak();
    bytesRead = 0;
    HandleSlot* slot = SlotOf(handle);
    if (slot == nullptr) return DosInvalidHandle;
    if (!slot->canRead) return DosAccessDenied;
    auto* out = static_cast<unsigned char*>(buffer);

    if (!slot->regularFile || count > ReadAheadSize / 2) {
        DropReadAheadOf(handle);
        size_t total = 0;
        while (total < count) {
            const ssize_t n = ReadDirect(slot->fd, out + total, count - total);
            if (n < 0) return HostError(HostDirection::Reading);
            if (n == 0 || !slot->regularFile) {
                total += static_cast<size_t>(n);
                break;
            }
            total += static_cast<size_t>(n);
        }
        bytesRead = static_cast<uint16_t>(total);
        return DosOk;
    }

    if (Cache.owner == handle && Cache.position >= Cache.start &&
        Cache.position + static_cast<off_t>(count) <= BufferEnd()) {
        // All of it in the buffer: the common case, one copy.
        std::memcpy(out, Cache.bytes.data() + (Cache.position - Cache.start), count);
        Cache.position += static_cast<off_t>(count);
        bytesRead = count;
        return DosOk;
    }
    if (Cache.owner != handle) {
        DropReadAhead();
        const off_t offset = lseek(slot->fd, 0, SEEK_CUR);
        if (offset < 0) return HostError(HostDirection::Reading);
        Cache.owner = handle;
        StartBufferAt(offset);
    } else if (Cache.position < Cache.start || Cache.position > BufferEnd()) {
        // A seek left the buffer: the descriptor goes there, a new buffer starts.
        if (lseek(slot->fd, Cache.position, SEEK_SET) < 0) return HostError(HostDirection::Reading);
        StartBufferAt(Cache.position);
    }
    size_t total = 0;
    while (total < count) {
        if (Cache.position == BufferEnd()) {
            const ssize_t n = ReadDirect(slot->fd, Cache.bytes.data(), Cache.bytes.size());
            // Bytes already served stand; a failure shows at the next read.
            StartBufferAt(Cache.position);
            if (n < 0) {
                if (total > 0) break;
                return HostError(HostDirection::Reading);
            }
            Cache.filled = static_cast<size_t>(n);
            if (n == 0) break;
        }
        const size_t served = static_cast<size_t>(Cache.position - Cache.start);
        const size_t take = std::min<size_t>(count - total, Cache.filled - served);
        std::memcpy(out + total, Cache.bytes.data() + served, take);
        Cache.position += static_cast<off_t>(take);
        total += take;
    }
    bytesRead = static_cast<uint16_t>(total);
    return DosOk;
}

uint16_t WriteHandle(DosHandle handle, const void* buffer, uint16_t count, uint16_t& bytesWritten) {
    CheckBreak();
    bytesWritten = 0;
    HandleSlot* slot = SlotOf(handle);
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
    position = 0;
    if (handle != NoHandle && Cache.owner == handle && method <= SeekFromEnd) {
        // The buffer's handle (an open one): the position moves, the buffer
        // stays. This runs three times for every record of the user file.
        off_t target = offset;
        if (method == SeekFromCurrent) target += Cache.position;
        if (method == SeekFromEnd) {
            if (Cache.size < 0) Cache.size = SizeOf(Handles[handle].fd);
            target += Cache.size;
        }
        if (method != SeekFromEnd || Cache.size >= BufferEnd()) {
            if (target < 0) return DosInvalidFunction;  // as the host's own seek refuses it
            Cache.position = target;
            position = static_cast<int32_t>(target);
            return DosOk;
        }
        DropReadAhead();  // the file was cut below the buffered bytes
    }
    return MoveDescriptor(handle, offset, method, position);
}

uint16_t LockRegion(DosHandle handle, uint8_t operation, uint32_t offset, uint32_t length) {
    CheckBreak();
    HandleSlot* slot = SlotOf(handle);
    if (slot == nullptr) return DosInvalidHandle;
    if (operation != LockOperation && operation != UnlockOperation) return DosInvalidFunction;
    struct flock range {};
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
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return DosDate{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                   static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_wday)};
}

void WriteStandardOutput(char c) {
    ssize_t n;
    do {
        n = write(STDOUT_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
}

void TerminateProcess(uint8_t exitCode) { std::exit(exitCode); }

}  // namespace platform
