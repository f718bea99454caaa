// The DOS file services written once, for every host, over the native disk
// (native_disk.h): the process's handle table and the rules DOS keeps on it.
// Each call makes the break check first, then checks its handle, and gives
// DOS's codes:
//
// - a handle that is not open is invalid handle (6);
// - a read through a handle opened for writing, or a write through one
//   opened for reading, is access denied (5);
// - an open for writing, or a create, of a file marked read-only is access
//   denied, whoever asks;
// - DOS opens files and character devices only (a stream open pipes, FIFOs
//   and sockets too): anything else is access denied, as a directory is;
// - no file pointer goes before the start (invalid function, 1) or beyond
//   MaxDosPosition (seek error, 156): such a seek leaves the pointer;
// - a 0-byte write sets the end of a file at the pointer; a device has none;
// - bit 7 of the device information is set for anything but a file;
// - lock operations other than 0 and 1 are invalid function.
//
// dos_services.cpp gives these as the services of dos_services.h and
// host_files.h; the tests' recording fake (tests/support/fake_dos.cpp)
// gives them over its in-memory disk, recording each call.
#pragma once

#include <cstdint>

#include "platform/dos_services.h"
#include "platform/host_files.h"

namespace platform::dosrules {

uint16_t OpenHandle(const char* name, uint8_t accessCode, DosHandle& handle);
uint16_t CreateHandle(const char* name, DosHandle& handle);
uint16_t OpenHostFile(const char* hostPath, uint8_t accessCode, DosHandle& handle);
uint16_t OpenBoardFile(const char* hostPath, uint8_t accessCode, DosHandle& handle);
uint16_t OpenHostStream(const char* hostPath, DosHandle& handle);
uint16_t OpenStandardInputStream(DosHandle& handle);
uint16_t OpenSpoolFile(DosHandle& handle);
uint16_t CloseHandle(DosHandle handle);
uint16_t ReadHandle(DosHandle handle, void* buffer, uint16_t count, uint16_t& bytesRead);
uint16_t ReadHandleRun(DosHandle handle, uint16_t block, uint16_t blocks, char*& bytes, uint16_t& bytesRead);
uint16_t WriteHandle(DosHandle handle, const void* buffer, uint16_t count, uint16_t& bytesWritten);
uint16_t MoveFilePointer(DosHandle handle, int32_t offset, uint8_t method, int32_t& position);
uint16_t GetDeviceInformation(DosHandle handle, uint16_t& info);
uint16_t LockRegion(DosHandle handle, uint8_t operation, uint32_t offset, uint32_t length);
uint16_t IdentifyHandle(DosHandle handle, FileIdentity& identity);

}  // namespace platform::dosrules
