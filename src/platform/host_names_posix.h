// DOS names on a POSIX file system.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

/// Turns a zero-terminated CP437 DOS name into a host path: "\" and "/" both
/// separate directories; each component is taken as it stands when such an
/// entry exists, else as the first entry of its directory that equals it
/// regardless of the case of A-Z; a last component that matches nothing stays
/// as given (so a create makes it). A drive prefix ("C:") gives path not
/// found, an empty name file not found. Returns 0 and the path, or a DOS
/// error code.
uint16_t ResolveDosName(const char* dosName, std::string& hostPath);

}  // namespace platform
