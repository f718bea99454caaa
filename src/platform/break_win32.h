// What sets the Ctrl-C flag on Windows (break_check.h): the console control
// handler, which the key read also watches.
#pragma once

#include <windows.h>

namespace platform {

/// Installs the console control handler. Ctrl-C, Ctrl-Break, closing the
/// console and shutting the system down only set the flag (a log-off, which
/// only a process outside the user's session sees, is ignored). While a key
/// is read, Ctrl-C and Ctrl-Break read as the key 3 instead.
void InstallBreakHandler();

/// Marks a key read as under way (or over), so that Ctrl-C and Ctrl-Break
/// read as a key rather than set the flag.
void SetKeyReadActive(bool active);

/// Whether Ctrl-C or Ctrl-Break came during the key read; clears it.
bool TakeBreakKey();

/// An event that is signalled whenever the handler has acted, so that a wait
/// for console input also ends for a break.
HANDLE BreakEvent();

}  // namespace platform
