// The text that names a DOS or I/O code in the tools' messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/file_kind.h"

namespace toolkit {

/// "DOS error 2: file not found" (the number alone for a code without a name).
std::string DosErrorText(uint16_t error);

/// The reason a file at a host path could not be opened or read: the code's
/// words as DosErrorText gives them, except for what DOS names by a code
/// that does not say it: a path whose symbolic links lead round in a loop
/// (DOS gives 3, path not found) is "a loop of symbolic links".
std::string PathErrorText(uint16_t error, const std::string& hostPath);

/// The same when what the host says is at the path is known already.
std::string OpenFailureText(uint16_t error, platform::FileKind kind);

/// What the host says is at a DOS name of the current directory (its host
/// file found as the opens find it, regardless of case).
platform::FileKind KindAtDosName(std::string_view dosName);

/// Whether something is at a path but it is no plain file (a directory, a
/// device, a FIFO, a socket), which TQTODAY reads as no month file at all.
bool IsNoPlainFile(platform::FileKind kind);

/// What such a thing is: "a directory", "a character device", "a FIFO
/// (named pipe)", "a socket", ...; empty for a plain file, a missing one and
/// a loop of links.
std::string_view KindWords(platform::FileKind kind);

/// Whether the failing host call read or wrote: an I/O error is a read fault
/// or a write fault accordingly.
enum class HostDirection { Reading, Writing };

/// A host error (from the C++ library: a stream's errno, a file-system
/// error) in the same words: "DOS error 2: file not found" for a missing
/// file, "DOS error 5: access denied" for a directory; the host's own text
/// for an error that DOS has no code for.
std::string HostErrorText(const std::error_code& error, HostDirection direction);

}  // namespace toolkit
