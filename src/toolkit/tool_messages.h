// The companion programs' own lines: an error names the program, what it is
// about (a file, a directory, an option) and what went wrong, as Linux tools
// do; the version line gives the project's version.
#pragma once

#include <string>
#include <string_view>

namespace toolkit {

/// "PROGRAM: SUBJECT: WHAT" (no line end). SUBJECT is a name from outside (a
/// file, a directory, an option as typed) and is shown escaped, as
/// platform::EscapedHostNameForOneLine shows it; WHAT is a text whose names its
/// maker escaped already.
std::string ErrorLine(std::string_view program, std::string_view subject, std::string_view what);

/// "PROGRAM: WHAT", for an error about no file (no line end).
std::string ErrorLine(std::string_view program, std::string_view what);

/// "PROGRAM (TQTODAY) 1.3.0", the version as the build's project sets it (no
/// line end).
std::string VersionLine(std::string_view program);

}  // namespace toolkit
