// The DOS services that are the same on every host. The file services, the
// date and the standard output are the host's: dos_services_posix.cpp,
// dos_services_win32.cpp; SetBreakHandler is in break_check.cpp.
#include "platform/dos_services.h"

#include <cstdlib>

namespace platform {

DosVersion GetDosVersion() { return HostDosVersion; }

void TerminateProcess(uint8_t exitCode) { std::exit(exitCode); }

}  // namespace platform
