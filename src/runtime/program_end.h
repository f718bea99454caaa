// Program end: the exit-procedure chain, the normal end with an exit code,
// the run-time error, and the I/O check that turns a pending failure into it.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/error_places.h"

namespace runtime {

/// An exit procedure. Whoever installs one remembers the one it replaces and
/// puts it back when it runs, so that the earlier ones still run.
using ExitProcedure = void (*)();

/// The exit procedure in force (none at start).
extern ExitProcedure ExitProc;

/// The program's name, with which the run-time error's line on the standard
/// error begins (none at start).
extern std::string_view ProgramName;

/// Connects Ctrl-C to program end: when a DOS file call finds the break flag
/// set, the exit procedures run and the process ends with 255, no message.
void StartProgram();

/// Ends the run: the exit procedures run (the pending I/O result cleared
/// before each), the console is closed, the process ends with the code.
[[noreturn]] void Halt(uint8_t exitCode);

/// Ends the run with a run-time error in an operation on the named file: the
/// exit procedures run, the console is closed, "Runtime error NNN at
/// SSSS:OOOO." and CR LF go to the standard output one character at a time,
/// then "PROGRAM: FILE: WORDS (run-time error N)" is one line on the standard
/// error (without words for a number that has none: "PROGRAM: FILE: run-time
/// error N"); the exit code is the number's low byte.
[[noreturn]] void RunError(uint16_t code, ErrorPlace place, std::string_view fileName);

/// After an operation on the named file: a pending I/O result ends the run
/// with that run-time error at this place.
void IoCheck(ErrorPlace place, std::string_view fileName);

}  // namespace runtime
