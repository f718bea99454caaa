#include "platform/read_ahead_posix.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/break_check.h"
#include "platform/dos_errors.h"

namespace platform {
namespace {

// The owner of an empty buffer: a value that no descriptor takes, so that no
// descriptor ever finds an empty buffer its own.
constexpr int NoOwner = -1;

// The buffer belongs to one descriptor (one open handle) at a time. It holds
// the bytes of the file from offset `start` up to `end`, and the descriptor's
// own offset stands right behind them. The logical position may be anywhere:
// reads
// inside the buffer are served from it, and a seek only moves the position,
// so the end test of a record file (where am I, how long is the file, back
// again) keeps the buffer. The descriptor follows the position at the next
// read outside the buffer, or when the buffer is dropped.
struct ReadAhead {
    int owner = NoOwner;  // the owner's descriptor
    off_t start = 0;
    off_t end = 0;
    off_t position = 0;
    // The file's size, taken at the first seek from the end after the buffer
    // was filled (-1 until then; KeepSizeInReadAhead): a view of the file as
    // fresh as its bytes.
    off_t size = -1;
    // The descriptor whose run holds a view of the bytes, or NoOwner: until
    // its next read or its close, nothing refills the buffer for another one.
    int viewHolder = NoOwner;
    std::array<unsigned char, ReadAheadSize> bytes;
};
ReadAhead Cache;

// An empty buffer at the descriptor's offset, which is the logical position.
void StartBufferAt(off_t offset) {
    Cache.start = Cache.end = Cache.position = offset;
    Cache.size = -1;
}

void DropReadAheadOf(int fd) {
    if (Cache.owner == fd) DropReadAhead();
}

uint16_t ReadError() { return DosErrorFromHost(errno, HostDirection::Reading); }

// Reads straight from the descriptor, retrying interrupted calls; a break
// signal that interrupts the read ends the run here.
ssize_t ReadDirect(int fd, void* buffer, size_t count) {
    ssize_t n;
    while ((n = read(fd, buffer, count)) < 0 && errno == EINTR) CheckBreak();
    return n;
}

// A read that the buffer does not serve: of a regular file, as many bytes
// as there are up to count; of a device, what one read gives.
uint16_t ReadPastBuffer(int fd, bool regularFile, unsigned char* out, uint16_t count, uint16_t& bytesRead) {
    DropReadAheadOf(fd);
    size_t total = 0;
    while (total < count) {
        const ssize_t n = ReadDirect(fd, out + total, count - total);
        if (n < 0) return ReadError();
        total += static_cast<size_t>(n);
        if (n == 0 || !regularFile) break;
    }
    bytesRead = static_cast<uint16_t>(total);
    return DosOk;
}

// Makes the buffer the descriptor's, at its logical position.
uint16_t TakeBuffer(int fd) {
    if (Cache.owner != fd) {
        DropReadAhead();
        const off_t offset = lseek(fd, 0, SEEK_CUR);
        if (offset < 0) return ReadError();
        Cache.owner = fd;
        StartBufferAt(offset);
    } else if (Cache.position < Cache.start || Cache.position > Cache.end) {
        // A seek left the buffer: the descriptor goes there, a new buffer starts.
        if (lseek(fd, Cache.position, SEEK_SET) < 0) return ReadError();
        StartBufferAt(Cache.position);
    }
    return DosOk;
}

// Ends the view of a descriptor's last run: its next read or its close.
void EndViewOf(int fd) {
    if (Cache.viewHolder == fd) Cache.viewHolder = NoOwner;
}

// Whether the buffer holds another descriptor's view, which a read of this
// one must leave as it is.
bool HeldForAnother(int fd) { return Cache.viewHolder != NoOwner && Cache.viewHolder != fd; }

// Moves the bytes left in the buffer to its start and reads behind them from
// the descriptor (whose offset stands right behind them) until a whole block
// is there or the file ends. Bytes already there stand when a read fails:
// the failure shows at the next read.
uint16_t TopUp(size_t block) {
    const size_t left = static_cast<size_t>(Cache.end - Cache.position);
    std::memmove(Cache.bytes.data(), Cache.bytes.data() + (Cache.position - Cache.start), left);
    Cache.start = Cache.position;
    Cache.size = -1;
    while (static_cast<size_t>(Cache.end - Cache.start) < block) {
        const size_t held = static_cast<size_t>(Cache.end - Cache.start);
        const ssize_t n = ReadDirect(Cache.owner, Cache.bytes.data() + held, Cache.bytes.size() - held);
        if (n < 0) return held > 0 ? DosOk : ReadError();
        if (n == 0) break;
        Cache.end += n;
    }
    return DosOk;
}

}  // namespace

bool ReadRunWithReadAhead(int fd, uint16_t block, uint16_t blocks, char*& bytes, uint16_t& bytesRead, uint16_t& code) {
    bytesRead = 0;
    EndViewOf(fd);
    if (HeldForAnother(fd) || block == 0 || block > ReadAheadSize / 2) return false;
    code = TakeBuffer(fd);
    if (code == DosOk && Cache.end - Cache.position < block) code = TopUp(block);
    if (code != DosOk) return true;
    const size_t available = static_cast<size_t>(Cache.end - Cache.position);
    const size_t most = std::min<size_t>(blocks, UINT16_MAX / block);
    const size_t whole = std::min(available / block, most);
    const size_t served = whole > 0 ? whole * block : available;
    bytes = reinterpret_cast<char*>(Cache.bytes.data() + (Cache.position - Cache.start));
    Cache.position += static_cast<off_t>(served);
    Cache.viewHolder = fd;
    bytesRead = static_cast<uint16_t>(served);
    return true;
}

bool ReadInReadAhead(int fd, void* buffer, uint16_t count, uint16_t& bytesRead) {
    // This runs for every record of the user file: the common case, one copy.
    if (Cache.owner != fd || count > ReadAheadSize / 2) return false;
    EndViewOf(fd);
    if (Cache.position < Cache.start || Cache.position + static_cast<off_t>(count) > Cache.end) return false;
    std::memcpy(buffer, Cache.bytes.data() + (Cache.position - Cache.start), count);
    Cache.position += static_cast<off_t>(count);
    bytesRead = count;
    return true;
}

uint16_t ReadWithReadAhead(int fd, bool regularFile, void* buffer, uint16_t count, uint16_t& bytesRead) {
    if (ReadInReadAhead(fd, buffer, count, bytesRead)) return DosOk;
    auto* out = static_cast<unsigned char*>(buffer);
    EndViewOf(fd);
    if (!regularFile || count > ReadAheadSize / 2 || HeldForAnother(fd)) {
        return ReadPastBuffer(fd, regularFile, out, count, bytesRead);
    }
    if (const uint16_t code = TakeBuffer(fd)) return code;
    size_t total = 0;
    while (total < count) {
        if (Cache.position == Cache.end) {
            const ssize_t n = ReadDirect(fd, Cache.bytes.data(), Cache.bytes.size());
            // Bytes already served stand; a failure shows at the next read.
            StartBufferAt(Cache.position);
            if (n < 0) {
                if (total > 0) break;
                return ReadError();
            }
            Cache.end = Cache.start + n;
            if (n == 0) break;
        }
        const size_t served = static_cast<size_t>(Cache.position - Cache.start);
        const size_t take = std::min<size_t>(count - total, static_cast<size_t>(Cache.end - Cache.position));
        std::memcpy(out + total, Cache.bytes.data() + served, take);
        Cache.position += static_cast<off_t>(take);
        total += take;
    }
    bytesRead = static_cast<uint16_t>(total);
    return DosOk;
}

// These run three times for every record of the user file: arithmetic only,
// once the file's size is known.
bool PositionInReadAhead(int fd, off_t& position) {
    if (Cache.owner != fd) return false;
    position = Cache.position;
    return true;
}

bool SizeInReadAhead(int fd, off_t& size) {
    // A known size is never below the buffered bytes: KeepSizeInReadAhead
    // checked it, and a fill forgets it.
    if (Cache.owner != fd || Cache.size < 0) return false;
    size = Cache.size;
    return true;
}

void KeepSizeInReadAhead(int fd, off_t size) {
    if (Cache.owner != fd) return;
    if (size < Cache.end) {
        DropReadAhead();
        return;
    }
    Cache.size = size;
}

bool MoveInReadAhead(int fd, off_t position) {
    if (Cache.owner != fd) return false;
    Cache.position = position;
    return true;
}

void DropReadAhead() {
    if (Cache.owner == NoOwner) return;
    if (Cache.position != Cache.end) lseek(Cache.owner, Cache.position, SEEK_SET);
    Cache.owner = NoOwner;
    Cache.end = Cache.start;
}

void ForgetReadAheadOf(int fd) {
    EndViewOf(fd);
    if (Cache.owner != fd) return;
    Cache.owner = NoOwner;
    Cache.end = Cache.start;
}

}  // namespace platform
