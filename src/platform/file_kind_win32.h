// The kind of file a Windows handle has open, for the host services that
// look at what stands at a path: the one mapping of this host, as
// file_kind_posix.h is POSIX's.
#pragma once

#include <windows.h>

#include "platform/file_kind.h"

namespace platform {

/// What the handle has open (best opened for no access, which neither blocks
/// nor disturbs a device): a character device, a pipe, or on a disk a file
/// or a directory, whose information `info` then holds; Other for what the
/// host does not tell.
inline FileKind FileKindOfHandle(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
    const DWORD type = GetFileType(file);
    if (type == FILE_TYPE_CHAR) return FileKind::CharacterDevice;
    if (type == FILE_TYPE_PIPE) return FileKind::Fifo;
    if (type != FILE_TYPE_DISK || GetFileInformationByHandle(file, &info) == 0) return FileKind::Other;
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
}

}  // namespace platform
