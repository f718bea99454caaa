// The program's console output: lines written at the screen's cursor in the
// current colours. Console writes do not fail.
#pragma once

#include <string_view>

namespace runtime {

/// Writes a text at the cursor.
void ConsoleWrite(std::string_view text);

/// Writes a text and a line end.
void ConsoleWriteLine(std::string_view text);

}  // namespace runtime
