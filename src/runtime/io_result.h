// The pending I/O result: the code of the last failed I/O operation, kept
// until it is queried. While one is pending, reading and writing do nothing.
#pragma once

#include <cstdint>

namespace runtime {

/// I/O error numbers of the runtime itself (DOS codes pass unchanged).
inline constexpr uint16_t IoDiskRead = 100;   ///< read past the end of a record file
inline constexpr uint16_t IoDiskWrite = 101;  ///< fewer bytes written than asked (disk full)
inline constexpr uint16_t IoFileNotAssigned = 102;
inline constexpr uint16_t IoFileNotOpen = 103;
inline constexpr uint16_t IoNotOpenForInput = 104;
inline constexpr uint16_t IoNotOpenForOutput = 105;

/// Makes a code the pending result (0 leaves it as it is).
void SetIoResult(uint16_t code);

/// Whether a result is pending.
bool IoPending();

/// The pending result, which the query clears.
[[nodiscard]] uint16_t IoResult();

/// Queries the pending result and throws it away, where a failure is ignored
/// on purpose: after every close, and before each exit procedure runs.
void DiscardIoResult();

}  // namespace runtime
