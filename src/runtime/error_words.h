// The words for an error number that a failed operation leaves: a DOS error
// code, a critical-error number or one of the runtime's own I/O errors. One
// table for TQTODAY's run-time error and the companion programs' messages.
#pragma once

#include <cstdint>
#include <string_view>

namespace runtime {

/// "file not found" for 2, "disk full" for 101; empty for a number without
/// words.
std::string_view ErrorWords(uint16_t code);

}  // namespace runtime
