/*
 * Wraps DOS handle calls so that a failure shows in the returned value or in LastDosError. The
 * reporting wrappers overwrite that variable on each call, success included, so a caller must look
 * at it before making the next one.
 */
#include "sharedfile/dos_calls.h"

#include <cstdint>

namespace sharedfile {

uint16_t LastDosError = 0;

namespace {

constexpr int32_t SeekFailed = -1;

}  // namespace

platform::DosHandle DosOpen(const char* name, uint8_t openMode) {
    LastDosError = 0;
    platform::DosHandle handle;
    LastDosError = platform::OpenHandle(name, openMode, handle);
    return LastDosError == 0 ? handle : platform::NoHandle;
}

platform::DosHandle DosCreate(const char* name) {
    LastDosError = 0;
    platform::DosHandle handle;
    LastDosError = platform::CreateHandle(name, handle);
    return LastDosError == 0 ? handle : platform::NoHandle;
}

// LastDosError is left alone, so an open that fails after getting its handle can close it and
// still report the first code.
void DosClose(platform::DosHandle handle) { platform::CloseHandle(handle); }

bool DosHandleIsFile(platform::DosHandle handle) {
    LastDosError = 0;
    uint16_t info;
    LastDosError = platform::GetDeviceInformation(handle, info);
    return LastDosError == 0 && (info & platform::DeviceInfoIsDevice) == 0;
}

uint16_t DosRead(platform::DosHandle handle, void* buffer, uint16_t count) {
    LastDosError = 0;
    uint16_t bytesRead;
    LastDosError = platform::ReadHandle(handle, buffer, count, bytesRead);
    // 0 also means the end of the file; only LastDosError tells the two apart.
    return LastDosError == 0 ? bytesRead : 0;
}

uint16_t DosReadRun(platform::DosHandle handle, uint16_t block, char*& bytes) {
    LastDosError = 0;
    uint16_t bytesRead;
    // Keeps the whole run within a 16-bit count: blocks of 128 give 511, or 65408 bytes. A block
    // of 0 asks for one block instead of dividing by zero.
    const uint16_t blocks = block == 0 ? 1 : UINT16_MAX / block;
    LastDosError = platform::ReadHandleRun(handle, block, blocks, bytes, bytesRead);
    return LastDosError == 0 ? bytesRead : 0;
}

uint16_t DosWrite(platform::DosHandle handle, const void* buffer, uint16_t count) {
    LastDosError = 0;
    uint16_t bytesWritten;
    LastDosError = platform::WriteHandle(handle, buffer, count, bytesWritten);
    // Unlike a read, the count is passed on even after a failure, so callers check both the code
    // and a short count.
    return bytesWritten;
}

int32_t DosSeek(platform::DosHandle handle, int32_t offset, uint8_t method) {
    LastDosError = 0;
    int32_t position;
    LastDosError = platform::MoveFilePointer(handle, offset, method, position);
    return LastDosError == 0 ? position : SeekFailed;
}

void DosLockRegion(platform::DosHandle handle, uint8_t operation, uint32_t offset, uint32_t length) {
    platform::LockRegion(handle, operation, offset, length);
}

}  // namespace sharedfile
