// The DOS services that are the same on every host: the version, process
// end, and the file services of dos_services.h and host_files.h as the DOS
// rules give them (dos_rules.cpp, over the host's native disk). The date and
// the standard output are the host's: dos_services_posix.cpp,
// dos_services_win32.cpp; SetBreakHandler is in break_check.cpp. The tests
// link a recording fake in this file's place (tests/support/fake_dos.cpp).
#include "platform/dos_services.h"

#include <cstdlib>

#include "platform/dos_rules.h"
#include "platform/host_files.h"

namespace platform {

DosVersion GetDosVersion() { return HostDosVersion; }

void TerminateProcess(uint8_t exitCode) { std::exit(exitCode); }

uint16_t OpenHandle(const char* name, uint8_t accessCode, DosHandle& handle) {
    return dosrules::OpenHandle(name, accessCode, handle);
}

uint16_t CreateHandle(const char* name, DosHandle& handle) { return dosrules::CreateHandle(name, handle); }

uint16_t OpenHostFile(const char* hostPath, uint8_t accessCode, DosHandle& handle) {
    return dosrules::OpenHostFile(hostPath, accessCode, handle);
}

uint16_t OpenBoardFile(const char* hostPath, uint8_t accessCode, DosHandle& handle) {
    return dosrules::OpenBoardFile(hostPath, accessCode, handle);
}

uint16_t OpenHostStream(const char* hostPath, DosHandle& handle) { return dosrules::OpenHostStream(hostPath, handle); }

uint16_t OpenStandardInputStream(DosHandle& handle) { return dosrules::OpenStandardInputStream(handle); }

uint16_t OpenSpoolFile(DosHandle& handle) { return dosrules::OpenSpoolFile(handle); }

uint16_t CloseHandle(DosHandle handle) { return dosrules::CloseHandle(handle); }

uint16_t ReadHandle(DosHandle handle, void* buffer, uint16_t count, uint16_t& bytesRead) {
    return dosrules::ReadHandle(handle, buffer, count, bytesRead);
}

uint16_t ReadHandleRun(DosHandle handle, uint16_t block, uint16_t blocks, char*& bytes, uint16_t& bytesRead) {
    return dosrules::ReadHandleRun(handle, block, blocks, bytes, bytesRead);
}

uint16_t WriteHandle(DosHandle handle, const void* buffer, uint16_t count, uint16_t& bytesWritten) {
    return dosrules::WriteHandle(handle, buffer, count, bytesWritten);
}

uint16_t MoveFilePointer(DosHandle handle, int32_t offset, uint8_t method, int32_t& position) {
    return dosrules::MoveFilePointer(handle, offset, method, position);
}

uint16_t GetDeviceInformation(DosHandle handle, uint16_t& info) { return dosrules::GetDeviceInformation(handle, info); }

uint16_t LockRegion(DosHandle handle, uint8_t operation, uint32_t offset, uint32_t length) {
    return dosrules::LockRegion(handle, operation, offset, length);
}

uint16_t IdentifyHandle(DosHandle handle, FileIdentity& identity) { return dosrules::IdentifyHandle(handle, identity); }

}  // namespace platform
