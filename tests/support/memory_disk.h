// The in-memory disk under the fake DOS (fake_dos.h): its files and
// directories, and the faults a test sets on them. memory_disk.cpp plays the
// native disk on it (platform/native_disk.h), so that the production DOS
// rules (platform/dos_rules.cpp) run on it; fake_dos.cpp records the DOS
// calls made on top and plays the host services the rules do not give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/file_kind.h"

namespace fakedos {

struct FakeFile {
    std::string bytes;
    bool readOnly = false;
    uint16_t readFailure = 0;
    int okReadsLeft = 0;
    uint16_t writeFailure = 0;
    uint16_t seekFailure = 0;
    int okSeeksLeft = 0;
    platform::FileKind kind = platform::FileKind::Regular;
    uint64_t links = 1;
    /// A pipe or FIFO: only a stream open reads it, it cannot seek, and it
    /// gives its bytes once (it is empty after its first close).
    bool stream = false;
    bool removeAtClose = false;  ///< a spool file, which has no name
    /// Which file stands at the name: a file put in its place by a rename
    /// (ReplaceFile) is another one.
    uint64_t generation = 0;
    bool openForWriting = false;  ///< another program keeps it open for writing
    /// When its bytes last changed, by the disk's clock of changes: the
    /// marks of its last change in its stamp, as a host's file times are.
    uint64_t changed = 0;
};

inline constexpr size_t Unlimited = static_cast<size_t>(-1);

/// The files by their keys (KeyOf), and the directories.
extern std::map<std::string, FakeFile> Disk;
extern std::vector<std::string> Directories;
/// Free bytes on the disk, and where spool files' reads end.
extern size_t FreeSpace;
extern size_t SpoolCut;
/// The spool files made so far.
extern int SpoolsMade;
/// The disk's clock of changes, which each change of a file's bytes moves on.
extern uint64_t ChangeClock;
/// The key of standard input on the disk: no name reaches it.
extern const std::string StandardInputKey;

/// A name as the disk keeps it: regardless of case, "/" and "\" alike.
std::string KeyOf(const std::string& name);
bool IsDirectory(const std::string& key);
/// Whether the directory of a key is on the disk (a key without one is in
/// the current directory).
bool DirectoryKnown(const std::string& key);
/// Marks the file's bytes as changed now, by the disk's clock.
void MarkChanged(FakeFile& file);
/// The key of a spool file.
std::string SpoolKey(int number);

/// How many files the disk has open, and an empty disk with none open.
size_t OpenFileCount();
void EmptyDisk();

}  // namespace fakedos
