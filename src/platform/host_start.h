// Start of the process on the host: the command tail and what plays Ctrl-C.
// One implementation per host: host_start_posix.cpp, host_start_win32.cpp.
#pragma once

namespace platform {

/// Sets the command tail and installs the Ctrl-C flag's sources.
///
/// POSIX: joins the arguments after the program's name with one blank (an
/// argument that is valid UTF-8 converted to CP437); SIGINT, SIGTERM and
/// SIGHUP only set the flag, SIGPIPE is ignored. A standard descriptor the
/// process was started without is held by the null device, opened so that
/// it still fails as a closed one, and no file of the program takes its
/// number.
///
/// Windows: argc and argv are not used; the tail is the process's own
/// command line after the program's name, as typed (UTF-16 converted to
/// CP437), and a console control handler sets the flag.
void StartHostProcess(int argc, char** argv);

}  // namespace platform
