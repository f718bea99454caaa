// DOS error codes, and the critical-error numbers as the runtime reports them.
#pragma once

#include <cstdint>

namespace platform {

inline constexpr uint16_t DosOk = 0;
inline constexpr uint16_t DosInvalidFunction = 1;
inline constexpr uint16_t DosFileNotFound = 2;
inline constexpr uint16_t DosPathNotFound = 3;
inline constexpr uint16_t DosTooManyOpenFiles = 4;
inline constexpr uint16_t DosAccessDenied = 5;
inline constexpr uint16_t DosInvalidHandle = 6;
inline constexpr uint16_t DosInvalidAccessCode = 12;
inline constexpr uint16_t DosSharingViolation = 32;
inline constexpr uint16_t DosLockViolation = 33;

inline constexpr uint16_t CriticalWriteProtected = 150;
inline constexpr uint16_t CriticalUnknownUnit = 151;
inline constexpr uint16_t CriticalDriveNotReady = 152;
inline constexpr uint16_t CriticalUnknownCommand = 153;
inline constexpr uint16_t CriticalDataError = 154;
inline constexpr uint16_t CriticalBadRequestLength = 155;
/// A seek, size or position beyond what a DOS file position holds.
inline constexpr uint16_t CriticalSeekError = 156;
inline constexpr uint16_t CriticalUnknownMedia = 157;
inline constexpr uint16_t CriticalSectorNotFound = 158;
inline constexpr uint16_t CriticalOutOfPaper = 159;
inline constexpr uint16_t CriticalWriteFault = 160;
inline constexpr uint16_t CriticalReadFault = 161;
inline constexpr uint16_t CriticalGeneralFailure = 162;

/// Whether the failing host call was reading or writing; an I/O error is a
/// read fault or a write fault accordingly.
enum class HostDirection { Other, Reading, Writing };

/// The DOS code for a host error number (errno on POSIX, GetLastError() on
/// Windows).
uint16_t DosErrorFromHost(int hostError, HostDirection direction);

}  // namespace platform
