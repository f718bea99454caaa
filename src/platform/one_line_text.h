// Names and values shown in a message as one plain line of text: a message
// of the programs names files, options and settings that come from outside
// (a sysop's command line, a calendar's #include, the environment), and none
// of them may put an escape sequence or a line end on a terminal or in a log.
#pragma once

#include <string>
#include <string_view>

namespace platform {

/// A value as one plain line of text: valid UTF-8 that prints stays as it
/// is; control characters (C0, DEL and C1) and bytes that are no part of
/// valid UTF-8 become \xNN, one for each byte. So no ESC sequence or line
/// end of the value reaches a terminal or a log.
std::string EscapedForOneLine(std::string_view value);

/// A DOS name in CP437 as one plain line of CP437 text: its characters as
/// EscapedForOneLine shows their UTF-8 form, in CP437 again, except that a
/// backslash, DOS's path separator, stays as it is. So bytes 0-31 and 127
/// become \xNN, and every other byte stays.
std::string EscapedDosNameForOneLine(std::string_view cp437);

/// A host path, or another name the host gave (a user's, an attribute's),
/// as one plain line in the host's own characters. On POSIX as
/// EscapedForOneLine shows it. On Windows, whose paths are in the ANSI code
/// page with a backslash between directories, as EscapedDosNameForOneLine
/// shows a DOS name: control bytes become \xNN, the backslash and the
/// code page's letters stay (host_paths_posix.cpp, host_paths_win32.cpp).
std::string EscapedHostNameForOneLine(std::string_view hostName);

}  // namespace platform
