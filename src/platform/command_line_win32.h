// The command tail on Windows, from the process's command line.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// The command tail of a Windows command line: everything after the
/// program's name (a name that starts with a double quote runs to the next
/// one, any other to the first blank or tab), exactly as typed, quotes
/// included, converted from UTF-16 to CP437; characters that CP437 lacks
/// become "?".
std::string CommandTailFromCommandLine(std::wstring_view commandLine);

}  // namespace platform
