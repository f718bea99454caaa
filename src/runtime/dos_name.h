// Zero-terminated names as the DOS calls take them.
#pragma once

#include <cstddef>
#include <string_view>

namespace runtime {

/// Longest name a DOS call is given; a longer one is refused with path not
/// found rather than cut, so it can never name a different, shorter path.
inline constexpr size_t MaxDosNameLength = 64;

/// Copies at most size - 1 characters of a text into a buffer and puts a zero
/// byte behind them.
void CopyZeroTerminated(std::string_view text, char* buffer, size_t size);

/// Whether a zero byte ends the name within its first MaxDosNameLength + 1
/// bytes.
bool FitsDosName(const char* name);

}  // namespace runtime
