// Thin wrappers over the DOS handle services, one DOS call each.
#pragma once

#include <cstdint>

#include "platform/dos_services.h"

namespace sharedfile {

/// The DOS error code of the last failed call of the wrappers that report
/// one (open, create, read, write, seek); each of them sets it to 0 first.
extern uint16_t LastDosError;

/// 3Dh: the handle, or NoHandle with the code in LastDosError.
platform::DosHandle DosOpen(const char* name, uint8_t openMode);

/// 3Ch, attribute 0; an existing file is cut to length 0. As DosOpen.
platform::DosHandle DosCreate(const char* name);

/// 3Eh; DOS's answer is not passed on.
void DosClose(platform::DosHandle handle);

/// 3Fh: the number of bytes read; 0 on failure, with the code in LastDosError.
uint16_t DosRead(platform::DosHandle handle, void* buffer, uint16_t count);

/// Reads of `block` bytes each made as a run (platform::ReadHandleRun), as
/// many as the host serves at once; the count read and a view of the bytes.
uint16_t DosReadRun(platform::DosHandle handle, uint16_t block, char*& bytes);

/// 40h: the number of bytes written; on failure the count that was written,
/// with the code in LastDosError.
uint16_t DosWrite(platform::DosHandle handle, const void* buffer, uint16_t count);

/// 42h, method 0 from the start, 2 from the end: the new position; -1 on
/// failure, with the code in LastDosError.
int32_t DosSeek(platform::DosHandle handle, int32_t offset, uint8_t method);

/// 4400h: whether the handle is a file on a disk (bit 7 of its device
/// information clear). False for a device, and when DOS cannot say (the code
/// in LastDosError): only what DOS calls a file is read as one.
bool DosHandleIsFile(platform::DosHandle handle);

/// 5Ch, operation 0 lock, 1 unlock. Offered for callers; the program takes no
/// locks.
void DosLockRegion(platform::DosHandle handle, uint8_t operation, uint32_t offset, uint32_t length);

}  // namespace sharedfile
