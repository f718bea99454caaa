// The end of a companion program's run: its report written out whole, or
// said on standard error that it was not.
#pragma once

#include <ostream>
#include <string_view>

namespace toolkit {

inline constexpr std::string_view StandardOutputName = "standard output";

/// Flushes `out`. When some of it could not be written (a closed standard
/// output or pipe, a full disk, a file-size limit), says so on `err`
/// ("PROGRAM: standard output: cannot write (...)") and returns the higher of
/// `exitCode` and `failedCode`; otherwise returns `exitCode`.
int FinishOutput(std::string_view program, std::ostream& out, std::ostream& err, int exitCode, int failedCode);

}  // namespace toolkit
