// Whether a halt fails the run: TQTODAY_HALT_FAILS in the environment, set
// by the nightly service and the crontab line, turns a halt ("TQTODAY
// Halting!") into a failed run, so that a night without display files is
// seen as failed. Without it a halt ends with exit code 0, as the DOS
// program's did, on which batch files and event managers rely.
#pragma once

#include <cstdint>

namespace platform {

/// The environment variable that makes a halt fail the run.
inline constexpr const char* HaltFailsVariable = "TQTODAY_HALT_FAILS";

/// The exit code of a halt while the variable is set; no other end of a run
/// gives it (DOS errors and the run-time errors stay below it, the malformed
/// preview date is 254, a break 255).
inline constexpr uint8_t HaltFailsExitCode = 253;

/// The exit code of a halt: HaltFailsExitCode when HaltFailsVariable is set
/// to anything but an empty value or "0", else 0.
uint8_t HaltExitCode();

}  // namespace platform
