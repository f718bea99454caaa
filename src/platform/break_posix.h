// The Ctrl-C flag on POSIX: set by signals, checked by every DOS file service.
#pragma once

namespace platform {

/// SIGINT, SIGTERM and SIGHUP only set the flag; SIGPIPE is ignored, so a
/// closed standard output never kills the process, and so are SIGTTOU and
/// SIGTTIN, so a background job never stops at the terminal.
void InstallBreakSignals();

/// Whether a break signal has arrived and not been acted on.
bool BreakPending();

}  // namespace platform
