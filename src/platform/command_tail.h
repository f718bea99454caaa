// The command tail: the text after the program's name, and the parameters
// formed from it by the DOS rule.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

/// Longest parameter: a longer run of characters is cut.
inline constexpr size_t MaxParameterLength = 255;

/// Sets the command tail (CP437). Called once at start by the host's entry.
void SetCommandTail(std::string_view tail);

/// The number of parameters: maximal runs of characters above code 32
/// (every code 0-32 separates; runs of separators count once).
int ParamCount();

/// Parameter number n (from 1), at most 255 characters; the empty text when n
/// is out of range.
std::string ParamStr(int n);

}  // namespace platform
