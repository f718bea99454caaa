// Start of the process on POSIX: the command tail from the arguments and the
// signals that play Ctrl-C.
#pragma once

namespace platform {

/// Joins the arguments after the program's name with one blank into the
/// command tail (an argument that is valid UTF-8 converted to CP437), and
/// installs the Ctrl-C signals (SIGINT, SIGTERM, SIGHUP only set the flag;
/// SIGPIPE is ignored).
void StartHostProcess(int argc, char** argv);

}  // namespace platform
