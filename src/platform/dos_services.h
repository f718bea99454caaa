// The DOS services the program uses, played on the host: file handles, the
// version, the date, the Ctrl-C check, the standard output and process end.
//
// What is the same on every host is written once: the file services as the
// DOS rules over each host's native disk (dos_rules.h, native_disk.h), given
// here by dos_services.cpp, and the break check in break_check.cpp; the date
// and the standard output once per host (dos_services_posix.cpp,
// dos_services_win32.cpp). The tests link a recording fake
// (tests/support/fake_dos.cpp) instead, the same rules over a disk in memory. Every file service first checks the
// Ctrl-C flag, as DOS does with its break check on: when it is set, the break
// handler runs (it ends the process).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using DosHandle = uint16_t;

/// The handle value that means "no handle".
inline constexpr DosHandle NoHandle = 0xFFFF;

/// Methods of moving the file pointer.
inline constexpr uint8_t SeekFromStart = 0;
inline constexpr uint8_t SeekFromCurrent = 1;
inline constexpr uint8_t SeekFromEnd = 2;

struct DosVersion {
    uint8_t major;
    uint8_t minor;
};

/// The version every host reports: DOS 5.0, so sharing codes are in effect.
inline constexpr DosVersion HostDosVersion = {5, 0};

/// The process's file table (handle_table.h): handles 0 to 4 are the
/// standard devices, files get 5 to 19.
inline constexpr DosHandle FirstFileHandle = 5;
inline constexpr DosHandle HandleTableSize = 20;

/// Bits 0-2 of an access code: the access asked for.
inline constexpr uint8_t AccessBits = 0x07;
inline constexpr uint8_t AccessRead = 0;
inline constexpr uint8_t AccessWrite = 1;
inline constexpr uint8_t AccessReadWrite = 2;

/// Bits 4-6 of an access code: the sharing asked for, which an access code
/// adds to its access ("read, deny none" is AccessRead | SharingDenyNone).
inline constexpr uint8_t SharingBits = 0x70;
inline constexpr uint8_t SharingCompatibility = 0x00;
inline constexpr uint8_t SharingDenyAll = 0x10;
inline constexpr uint8_t SharingDenyWrite = 0x20;
inline constexpr uint8_t SharingDenyRead = 0x30;
inline constexpr uint8_t SharingDenyNone = 0x40;

/// The exit code of a run ended by Ctrl-C.
inline constexpr uint8_t BreakExitCode = 255;

struct DosDate {
    uint16_t year;
    uint8_t month;      ///< 1-12
    uint8_t day;        ///< 1-31
    uint8_t dayOfWeek;  ///< 0 = Sunday ... 6 = Saturday
};

/// Function 30h: the DOS version (the host reports 5.0).
DosVersion GetDosVersion();

/// Function 3Dh: opens an existing file. Bits 0-2 of the access code choose
/// read (0), write (1) or both (2); bits 4-6 the sharing. Returns 0 and the
/// handle, or a DOS error code.
uint16_t OpenHandle(const char* name, uint8_t accessCode, DosHandle& handle);

/// Function 3Ch: creates a file (attribute 0), cutting an existing one to
/// length 0, open for reading and writing. Returns 0 and the handle, or a DOS
/// error code.
uint16_t CreateHandle(const char* name, DosHandle& handle);

/// Function 3Eh: closes a handle. Returns 0 or a DOS error code.
uint16_t CloseHandle(DosHandle handle);

/// Function 3Fh: reads up to count bytes. Returns 0 and the count read (0 at
/// the end of the file), or a DOS error code.
uint16_t ReadHandle(DosHandle handle, void* buffer, uint16_t count, uint16_t& bytesRead);

/// The largest read of a run that ReadOneBlockRun serves.
inline constexpr uint16_t MaxRunBlock = 512;

/// Function 3Fh made `blocks` times in a row for `block` bytes each (block at
/// most MaxRunBlock, block * blocks at most 65535): as many of those reads as
/// the host serves at once, at least one, the run ending at the first read
/// that gives less than `block` (the end of the file) and before one that
/// would fail. Returns 0 and a view of the bytes the reads gave, one behind
/// the other, or the first read's DOS error code. The view stays as it is
/// until the next read or the close of this handle; the caller does not
/// write into it. DOS sees the reads of `block` bytes the run stands for.
uint16_t ReadHandleRun(DosHandle handle, uint16_t block, uint16_t blocks, char*& bytes, uint16_t& bytesRead);

/// The run of one read: ReadHandle into a buffer of this handle's own, for
/// the hosts and the files that serve no longer runs.
uint16_t ReadOneBlockRun(DosHandle handle, uint16_t block, char*& bytes, uint16_t& bytesRead);

/// Function 40h: writes count bytes; a full disk gives 0 and a short count.
/// A write of 0 bytes sets the end of the file at the current position.
/// Returns 0 and the count written, or a DOS error code.
uint16_t WriteHandle(DosHandle handle, const void* buffer, uint16_t count, uint16_t& bytesWritten);

/// The last position a DOS file pointer can hold. A host file may be longer;
/// a seek that would end beyond this fails and leaves the pointer where it
/// was, so that no position ever wraps.
inline constexpr int64_t MaxDosPosition = INT32_MAX;

/// Function 42h: moves the file pointer. Returns 0 and the new position from
/// the start of the file, or a DOS error code: 1 for a position before the
/// start, 156 (seek error) for one beyond MaxDosPosition.
uint16_t MoveFilePointer(DosHandle handle, int32_t offset, uint8_t method, int32_t& position);

/// Bit 7 of a handle's device information: the handle is a device, not a
/// file on a disk.
inline constexpr uint16_t DeviceInfoIsDevice = 0x80;

/// Function 44h, subfunction 00h: the device information of a handle, bit 7
/// set for a device (anything that is not a plain file on the host: a
/// character device such as /dev/zero). Returns 0 and the information, or a
/// DOS error code.
uint16_t GetDeviceInformation(DosHandle handle, uint16_t& info);

/// Function 5Ch: locks (operation 0) or unlocks (1) a byte range. Returns 0
/// or a DOS error code.
uint16_t LockRegion(DosHandle handle, uint8_t operation, uint32_t offset, uint32_t length);

/// Function 2Ah: the local date, or the preview date when the environment
/// sets one (preview_date.h).
DosDate GetDate();

/// The Ctrl-C handler (interrupt 23h): runs when a file service finds the
/// Ctrl-C flag set, after clearing it. It must not return; without one the
/// process ends with exit code 255.
using BreakHandler = void (*)();
void SetBreakHandler(BreakHandler handler);

/// Writes one character to the standard output (handle 1); failures are
/// ignored, as DOS's character output reports none.
void WriteStandardOutput(char c);

/// Writes one line of CP437 text to the standard error (handle 2) as the
/// host's text: UTF-8, with the host's line end. For what a batch job's log
/// must show when nobody sees the screen; failures are ignored.
void WriteStandardErrorLine(std::string_view line);

/// Function 47h: the current directory, where a DOS name without a
/// directory is found, as a text of the program (CP437; characters CP437
/// lacks become "?"). For messages; empty when the host cannot tell.
std::string CurrentDirectoryName();

/// Function 4Ch: ends the process with an exit code.
[[noreturn]] void TerminateProcess(uint8_t exitCode);

}  // namespace platform
