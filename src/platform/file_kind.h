// The kinds of file that can stand at a host path, for the host services
// that look at a path before they open it (host_files.h, file_replace.h).
#pragma once

#include <cstdint>

namespace platform {

/// What stands at a host path, its symbolic links followed.
enum class FileKind : uint8_t {
    Missing,  ///< nothing, or nothing the host lets the program look at
    Regular,  ///< a plain file, which holds bytes to read from any offset
    Directory,
    CharacterDevice,
    BlockDevice,
    Fifo,
    Socket,
    Other,
    LinkLoop,  ///< its symbolic links lead round in a loop
};

}  // namespace platform
