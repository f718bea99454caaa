// Files named as the host names them, for the companion programs: a sysop
// gives them host paths (any length, the host's own characters), which are no
// DOS names. A host path opens into the same handle table as a DOS name, so
// the file is then read with the DOS handle services (dos_services.h).
//
// The opens and the identity are DOS rules over the native disk
// (dos_rules.h), the other queries host services (dos_services_posix.cpp,
// dos_services_win32.cpp); the tests link a fake for both
// (tests/support/fake_dos.cpp). The path texts and the system's calendar
// directory are the same in a test as on
// the host (host_paths_posix.cpp, host_paths_win32.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_services.h"
#include "platform/file_kind.h"

namespace platform {

/// Which file a handle has open: equal for every name of one file.
struct FileIdentity {
    uint64_t volume = 0;
    uint64_t file = 0;

    bool operator==(const FileIdentity&) const = default;
    auto operator<=>(const FileIdentity&) const = default;
};

/// Opens the existing file at a host path, taken as it stands (no DOS name
/// rules: no length limit, no matching of case), with an access and sharing
/// code as OpenHandle takes. Returns 0 and the handle, or a DOS error code.
uint16_t OpenHostFile(const char* hostPath, uint8_t accessCode, DosHandle& handle);

/// Opens an existing file of a board (a month file) at a host path as
/// OpenHostFile does, but under the rule for directories that others can
/// write: a symbolic link on the way is followed only when it belongs to the
/// caller or to its directory's owner, and the file itself is opened without
/// following a link (platform/link_refusal.h; POSIX only, elsewhere the same
/// as OpenHostFile). A refused link gives access denied, and LastLinkRefusal
/// names it. For the files a sysop names (calendars, tqcheck's operands,
/// streams), which may rely on the host's own links, OpenHostFile.
uint16_t OpenBoardFile(const char* hostPath, uint8_t accessCode, DosHandle& handle);

/// The identity of the file a handle has open. Returns 0, or a DOS error code.
uint16_t IdentifyHandle(DosHandle handle, FileIdentity& identity);

/// What is at a host path, found without opening it (an open of a FIFO
/// would wait for its writer): its identity, and its kind (a regular file can
/// be opened again and read from any offset). Returns 0, or a DOS error code.
uint16_t DescribeHostPath(const char* hostPath, FileIdentity& identity, FileKind& kind);

/// Opens what is at a host path as a stream to read from its start to its
/// end once: a file, a pipe, a FIFO or a character device, never a
/// directory. The open of a FIFO waits for a writer, and a read for its
/// bytes; a break while either waits ends the run at the break check.
/// Returns 0 and the handle, or a DOS error code.
uint16_t OpenHostStream(const char* hostPath, DosHandle& handle);

/// The standard input as a handle of its own, a stream to read as
/// OpenHostStream opens one. Returns 0 and the handle, or a DOS error code.
uint16_t OpenStandardInputStream(DosHandle& handle);

/// A temporary file of the process's own, read and written with the handle
/// services: no name reaches it, and the host removes it when it is closed
/// or the process ends. Returns 0 and the handle, or a DOS error code.
uint16_t OpenSpoolFile(DosHandle& handle);

/// The directory OpenSpoolFile makes its file in, for a message that says
/// where a spool could not be made.
std::string SpoolDirectory();

/// The name (else the number) of the user who owns what is at the host
/// path, for a message that says whose a board is; empty when nothing is
/// there or the host does not tell (Windows).
std::string OwnerOfHostPath(const char* hostPath);

/// The name (else the number) of the user the program runs as; empty when
/// the host does not tell (Windows).
std::string CallingUserName();

/// Whether something (a file, a directory) is at the host path.
bool HostPathExists(const char* hostPath);

/// The kind of what a host path names, for a message that says why a path
/// cannot be read as a file.
FileKind KindOfHostPath(const char* hostPath);

/// Whether the host path is a directory whose files can be reached: 0, or
/// the DOS error code of why not (3 for a path that is no directory).
uint16_t CheckHostDirectory(const char* hostPath);

/// The host path of a DOS name in a host directory (empty: the current one),
/// with the DOS name's rules applied inside it, as OpenHandle applies them in
/// the current directory. Returns 0 and the path, or a DOS error code.
uint16_t DosNameInHostDirectory(std::string_view hostDirectory, const char* dosName, std::string& hostPath);

/// The directory part of a host path; empty when it names none ("a.cal").
std::string HostDirectoryOf(std::string_view hostPath);

/// Where the system keeps its calendar files, which a calendar may include
/// by name; empty where the host has none (Windows), and an include is then
/// looked for only beside the including file.
std::string_view SystemCalendarDirectory();

/// `name` taken in `directory`: the name itself when it is absolute or the
/// directory is empty, else the two joined by the host's separator.
std::string HostPathIn(std::string_view directory, std::string_view name);

}  // namespace platform
