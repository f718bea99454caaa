// The text that names a DOS or I/O code in the tools' messages.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace toolkit {

/// "DOS error 2: file not found" (the number alone for a code without a name).
std::string DosErrorText(uint16_t error);

/// Whether the failing host call read or wrote: an I/O error is a read fault
/// or a write fault accordingly.
enum class HostDirection { Reading, Writing };

/// A host error (from the C++ library: a stream's errno, a file-system
/// error) in the same words: "DOS error 2: file not found" for a missing
/// file, "DOS error 5: access denied" for a directory; the host's own text
/// for an error that DOS has no code for.
std::string HostErrorText(const std::error_code& error, HostDirection direction);

}  // namespace toolkit
