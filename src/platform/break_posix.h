// What sets the Ctrl-C flag on POSIX (break_check.h): signals.
#pragma once

namespace platform {

/// SIGINT, SIGTERM and SIGHUP only set the flag; SIGPIPE is ignored, so a
/// closed standard output never kills the process, and so are SIGTTOU and
/// SIGTTIN, so a background job never stops at the terminal, and SIGXFSZ,
/// so a write past a file-size limit is cut short.
void InstallBreakSignals();

}  // namespace platform
