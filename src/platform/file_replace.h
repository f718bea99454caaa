// Replacing a file whole: the host service that lets a program rewrite a
// file it must never leave cut. The new
// contents go to a file of their own beside the file's target (through a
// symbolic link, beside what it points to), reach the disk, and then take the
// target's name in one step, with the old file's permissions, owner and (on
// POSIX) extended attributes, its ACL among them. A file that is not there yet
// is made like a model, another file the caller names. So whatever stops the
// program, a failure, a signal or a kill, the file holds either its old bytes
// or all of the new ones.
//
// One implementation per host: file_replace_posix.cpp, file_replace_win32.cpp.
// The tests link a fake on the in-memory disk (tests/support/fake_dos.cpp).
// The hold on a board's updates, under which a replacement is made, is
// update_lock.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_kind.h"

namespace platform {

/// Given by CommitReplacement when the target is no longer the file it was
/// when its stamp was taken: someone else wrote, replaced or moved it. The
/// new file is removed and the target keeps what the other writer gave it.
inline constexpr uint16_t ReplacedFileChanged = 0x7F01;

/// Given by CommitReplacement when another program kept the target open
/// for writing all the while the commit waited for it (`writerWaitMilliseconds`):
/// what that program writes after the rename would go to the old file, which
/// no name reaches any more. The new file is removed and the target keeps
/// what the other writer gives it.
inline constexpr uint16_t ReplacedFileOpenForWriting = 0x7F03;

/// A file's identity and the marks of its last change: a file whose stamp is
/// the same has not been written, replaced or moved since.
struct FileStamp {
    FileKind kind = FileKind::Missing;
    uint64_t links = 0;  ///< names (hard links) of the file
    uint64_t size = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t modified = 0;  ///< seconds and nanoseconds
    int64_t modifiedNs = 0;
    int64_t changed = 0;  ///< of the inode (POSIX), where the host keeps it
    int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

/// What keeps a file or its directory from being written whatever its
/// permissions say, where the host tells: a read-only file system, or a file
/// marked append-only or immutable (Linux's chattr +a, +i), which no new file
/// may take the place of.
enum class WriteBlock { None, ReadOnlyFileSystem, AppendOnly, Immutable };

/// What a replacement of a file would do beyond its contents, found before
/// anything is written.
struct ReplacementCheck {
    FileStamp stamp;       ///< of the file the replacement would replace
    bool writable = true;  ///< the file may be written (as DOS sees it: not read-only)
    /// The directory the target is in, as the path's walk reached it ("."
    /// for the current one), for a message that it cannot be written; where
    /// the host never finds that (Windows), empty.
    std::string directory;
    bool directoryWritable = true;  ///< a new file can be made there
    /// Why the file or its directory cannot be written, beyond `writable` and
    /// `directoryWritable`, where the host says.
    WriteBlock block = WriteBlock::None;
    /// The file is missing, and a new one would take the model's owner, group,
    /// mode and attributes: the fields below are about the model.
    bool likeModel = false;
    /// The new file can be given the old file's owner and group; when not,
    /// `owner` names them as "user:group", and `newOwner` what a new file of
    /// this program gets.
    bool ownerKept = true;
    std::string owner;
    std::string newOwner;
    /// An extended attribute of the old file that a new file made by `maker`
    /// (the running program's user) could not be given; empty when it keeps
    /// them all.
    std::string attributeNotKept;
    std::string maker;
};

/// Looks at the file at the host path `hostPath` (through a symbolic link, at
/// its target); no open of it waits or reads its bytes. When the file is
/// missing, the regular file at the host path `modelPath` (none: null or
/// empty) is the one whose owner and attributes are looked at. Returns 0, or
/// a DOS error code when it cannot be looked at (a missing file is
/// FileKind::Missing, not an error). On POSIX a symbolic link in a directory
/// that others can write is followed only when it belongs to the caller or
/// to that directory's owner; another is access denied, and LastLinkRefusal
/// (link_refusal.h) names it. The same holds for BeginReplacement and,
/// walked again, CommitReplacement.
uint16_t CheckReplacement(const char* hostPath, ReplacementCheck& check, const char* modelPath = nullptr);

/// A replacement being written; `host` is the host's descriptor of the new
/// file, or -1 when none is open.
struct Replacement {
    intptr_t host = -1;
    /// Where the host works relative to the target's directory (POSIX): its
    /// descriptor, held from the begin to the commit or abandon, or -1; then
    /// `newPath` and `targetPath` are names in that directory.
    intptr_t directory = -1;
    std::string hostPath;    ///< the path the replacement was begun for, walked again at the commit (POSIX)
    std::string newPath;     ///< the new file, beside the target
    std::string targetPath;  ///< the file it replaces (a link's target)
    /// When set, the commit puts the new file in place only while the
    /// target's stamp is still `unchanged` (else ReplacedFileChanged).
    bool checkUnchanged = false;
    FileStamp unchanged;
    /// When set, the commit puts the new file in place only when no other
    /// program has the target open for writing, waiting up to
    /// `writerWaitMilliseconds` for it to close it (else
    /// ReplacedFileOpenForWriting). Where the host cannot tell (Windows, a
    /// file system without leases, a file of another owner without the
    /// privilege to lease it), the commit goes ahead as without it.
    bool waitForWriters = false;
    uint32_t writerWaitMilliseconds = 0;
};

/// Creates the new file for replacing the file at the host path `hostPath`
/// (platform/host_files.h names the host's paths), with the existing file's
/// permissions, owner and attributes; a file that may not be written is
/// refused (access denied). A file that does not exist yet is made like the
/// regular file at `modelPath` (none: null or empty), or else as the host
/// makes a new file (as root, of the directory's owner and group). Returns 0,
/// or a DOS error code (access denied where the owner, mode or attributes
/// cannot be kept) with nothing left behind.
uint16_t BeginReplacement(const char* hostPath, Replacement& replacement, const char* modelPath = nullptr);

/// Writes `count` bytes to the new file; a full disk (or a file-size limit)
/// gives 0 and a short count, as a handle write does. Returns 0 and the count
/// written, or a DOS error code.
uint16_t WriteReplacement(Replacement& replacement, const void* bytes, uint32_t count, uint32_t& written);

/// Puts the new file on the disk and in place of the target. Returns 0, or a
/// DOS error code (or ReplacedFileChanged, ReplacedFileOpenForWriting) with
/// the target unchanged and the new file removed. On Linux a writer is
/// noticed by a read lease on the target, which cannot be had while another
/// program has it open for writing, and which one who opens it breaks. The
/// lease is held from the stamp's check to the rename and looked at again
/// right before the rename: a writer who opens the file in the moment
/// between the two is the one that goes unseen. The stamp is compared after the new file is on the disk,
/// right before the rename: a change in the moment between the two is the
/// one that goes unseen.
uint16_t CommitReplacement(Replacement& replacement);

/// Closes and removes the new file; the target stays as it was.
void AbandonReplacement(Replacement& replacement);

}  // namespace platform
