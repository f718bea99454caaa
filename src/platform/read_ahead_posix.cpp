#include "platform/read_ahead_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#if defined(__GNUC__) && defined(__x86_64__)
#define TQ_READ_AHEAD_AVX2 1
#include <immintrin.h>
#endif

#include "platform/break_check.h"
#include "platform/dos_errors.h"
#include "platform/processor.h"

namespace platform {
namespace {

// The owner of an empty buffer: a value that no DosHandle takes, NoHandle
// included, so that no handle ever finds an empty buffer its own.
constexpr int32_t NoOwner = -1;

// The buffer belongs to one handle at a time. It holds the bytes of the file
// from offset `start` up to `end`, and the descriptor's own offset stands
// right behind them. The handle's logical position may be anywhere: reads
// inside the buffer are served from it, and a seek only moves the position,
// so the end test of a record file (where am I, how long is the file, back
// again) keeps the buffer. The descriptor follows the position at the next
// read outside the buffer, or when the buffer is dropped.
struct ReadAhead {
    int32_t owner = NoOwner;
    int fd = -1;  // the owner's descriptor
    off_t start = 0;
    off_t end = 0;
    off_t position = 0;
    // The file's size, taken at the first seek from the end after the buffer
    // was filled (-1 until then): a view of the file as fresh as its bytes.
    off_t size = -1;
    std::array<unsigned char, ReadAheadSize> bytes;
};
ReadAhead Cache;

// The size of an open file, or -1.
off_t SizeOf(int fd) {
    struct stat info;
    return fstat(fd, &info) == 0 ? info.st_size : -1;
}

// An empty buffer at the descriptor's offset, which is the logical position.
void StartBufferAt(off_t offset) {
    Cache.start = Cache.end = Cache.position = offset;
    Cache.size = -1;
}

// Takes the file's size for a seek from the end, at the first one after a
// fill. False when the file was cut below the buffered bytes (or its size is
// not to be had): the buffer is dropped and the descriptor makes the seek.
bool TakeSize() {
    Cache.size = SizeOf(Cache.fd);
    if (Cache.size >= Cache.end) return true;
    DropReadAhead();
    return false;
}

// Whether the file's size is known for a seek from the end. A known size is
// never below the buffered bytes: it was checked when it was taken, and a
// fill forgets it.
bool KnowSize() { return Cache.size >= 0 || TakeSize(); }

void DropReadAheadOf(DosHandle handle) {
    if (Cache.owner == handle) DropReadAhead();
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
uint16_t ReadPastBuffer(DosHandle handle, int fd, bool regularFile, unsigned char* out, uint16_t count,
                        uint16_t& bytesRead) {
    DropReadAheadOf(handle);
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

// Makes the buffer the handle's, at its logical position.
uint16_t TakeBuffer(DosHandle handle, int fd) {
    if (Cache.owner != handle) {
        DropReadAhead();
        const off_t offset = lseek(fd, 0, SEEK_CUR);
        if (offset < 0) return ReadError();
        Cache.owner = handle;
        Cache.fd = fd;
        StartBufferAt(offset);
    } else if (Cache.position < Cache.start || Cache.position > Cache.end) {
        // A seek left the buffer: the descriptor goes there, a new buffer starts.
        if (lseek(fd, Cache.position, SEEK_SET) < 0) return ReadError();
        StartBufferAt(Cache.position);
    }
    return DosOk;
}

#ifdef TQ_READ_AHEAD_AVX2
// The bytes of one AVX2 register, and a block of four of them: a text file's
// whole buffer.
constexpr size_t CopyLanes = 32;
constexpr size_t CopyBlock = 4 * CopyLanes;

const bool HostHasAvx2 = ProcessorHasAvx2();

// Moves one block, four registers. The buffer and the caller's bytes never
// overlap.
__attribute__((target("avx2"))) void MoveBlockAvx2(unsigned char* out, const unsigned char* from) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + CopyLanes));
    const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 2 * CopyLanes));
    const __m256i fourth = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 3 * CopyLanes));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + CopyLanes), second);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * CopyLanes), third);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 3 * CopyLanes), fourth);
}

// Copies count bytes, at least a block: whole blocks, then the block that
// ends at the last byte (it may overlap the one before).
__attribute__((target("avx2"))) void CopyBlocksAvx2(unsigned char* out, const unsigned char* from, size_t count) {
    for (size_t done = 0; done + CopyBlock < count; done += CopyBlock) MoveBlockAvx2(out + done, from + done);
    MoveBlockAvx2(out + count - CopyBlock, from + count - CopyBlock);
}
#endif

// Copies the bytes of a read that the buffer serves; with AVX2, in 32-byte
// registers. A text file reads its 128-byte buffer through here, and the
// line scan (runtime/line_scan.cpp) loads it at once, 32 bytes at a time,
// while these stores are still on their way to memory. The C library's copy
// stores 64 bytes at a time on a host with AVX-512, and there the scan's
// load of each upper half waited for its store. Not inlined, so that
// ReadInReadAhead stays small enough to be inlined where it is called.
// Measured on make bench's inputs (AMD EPYC with AVX-512, runs alternated
// with a build using std::memcpy here): 7-8% less wall time on the 1 GB
// events file and 7% less on the large board with /U; inlined, 3-6% less;
// the realistic board the same.
[[gnu::noinline]] void CopyOut(void* to, const unsigned char* from, size_t count) {
#ifdef TQ_READ_AHEAD_AVX2
    if (HostHasAvx2 && count >= CopyBlock) {
        CopyBlocksAvx2(static_cast<unsigned char*>(to), from, count);
        return;
    }
#endif
    std::memcpy(to, from, count);
}

}  // namespace

bool ReadInReadAhead(DosHandle handle, void* buffer, uint16_t count, uint16_t& bytesRead) {
    // This runs for every record of the user file: the common case, one copy.
    if (Cache.owner != handle || count > ReadAheadSize / 2) return false;
    if (Cache.position < Cache.start || Cache.position + static_cast<off_t>(count) > Cache.end) return false;
    CopyOut(buffer, Cache.bytes.data() + (Cache.position - Cache.start), count);
    Cache.position += static_cast<off_t>(count);
    bytesRead = count;
    return true;
}

uint16_t ReadWithReadAhead(DosHandle handle, int fd, bool regularFile, void* buffer, uint16_t count,
                           uint16_t& bytesRead) {
    auto* out = static_cast<unsigned char*>(buffer);
    if (!regularFile || count > ReadAheadSize / 2) {
        return ReadPastBuffer(handle, fd, regularFile, out, count, bytesRead);
    }
    if (ReadInReadAhead(handle, buffer, count, bytesRead)) return DosOk;
    if (const uint16_t code = TakeBuffer(handle, fd)) return code;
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

bool MoveInReadAhead(DosHandle handle, int32_t offset, uint8_t method, int32_t& position, uint16_t& code) {
    // This runs three times for every record of the user file: arithmetic
    // only, once the file's size is known.
    if (Cache.owner != handle) return false;
    off_t target;
    if (method == SeekFromStart) {
        target = offset;
    } else if (method == SeekFromCurrent) {
        target = Cache.position + offset;
    } else if (method == SeekFromEnd && KnowSize()) {
        target = Cache.size + offset;
    } else {
        return false;
    }
    if (target < 0) {
        code = DosInvalidFunction;  // as the host's own seek refuses it
        position = 0;
    } else if (target > MaxDosPosition) {
        code = CriticalSeekError;  // the position stays where it was
        position = 0;
    } else {
        Cache.position = target;
        position = static_cast<int32_t>(target);
        code = DosOk;
    }
    return true;
}

void DropReadAhead() {
    if (Cache.owner == NoOwner) return;
    if (Cache.position != Cache.end) lseek(Cache.fd, Cache.position, SEEK_SET);
    Cache.owner = NoOwner;
    Cache.end = Cache.start;
}

void ForgetReadAheadOf(DosHandle handle) {
    if (Cache.owner != handle) return;
    Cache.owner = NoOwner;
    Cache.end = Cache.start;
}

}  // namespace platform
