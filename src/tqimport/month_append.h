// Adding lines to a month file: the file is read first as TQTODAY reads it,
// then its text (up to a trailing Ctrl-Z) and the new lines are written to a
// new file that replaces it in one step (platform/file_replace.h), so that
// the month file is never left cut or half-appended. One import at a time
// updates a month file: a second one waits for the first, for a while. A line
// the file already holds is not added again, and no day of the list gets more
// than the 50 entries TQTODAY shows. A file that TQTODAY does not read line by
// line as it stands (a Ctrl-Z before its end, LF line ends without CR) is
// left alone, and so is one that a new file would not stand for: not a
// regular file, a file of more than one name, an owner, an extended attribute
// or a directory that a new file could not keep. A month file that is not
// there yet is made like the first of the board's other month files
// (TODAY.JAN ... TODAY.DEC) that is a regular file, so that whoever can write
// those can write it. A month file that someone else changed between the
// reading and the rename is not written over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/file_kind.h"
#include "platform/file_replace.h"
#include "platform/link_refusal.h"
#include "platform/update_lock.h"

namespace tqimport {

/// How long an import waits for the board's lock, unless told otherwise
/// (tqimport --wait).
inline constexpr uint32_t UpdateWaitMilliseconds = 5000;

/// How many times a month's update writes its file in all, in the run as in
/// AppendEntries: the first write, and one more each time someone else
/// changed the file between its reading and its rename, after which the file
/// is read again and its entries offered anew. When the last write finds it
/// changed too, the month is refused as changed (ReplacedFileChanged), left
/// as the other writer left it.
inline constexpr int MonthTries = 3;

/// Why a month file is left alone, each with what its message shows
/// (report.cpp gives each its message, in this order).
namespace refusal {

/// The board's lock was held all the while the import waited.
struct LockHeld {
    platform::LockFileFacts lockFile;
};
/// The board's lock could not be taken: `error`, which is
/// platform::LockFileRefused for a lock file not to be used (what `lockFile`
/// says of it).
struct LockNotTaken {
    uint16_t error = 0;
    platform::LockFileFacts lockFile;
};
/// A symbolic link on the way to the file, in a directory that others can
/// write, belongs to neither the caller nor the directory's owner, so it was
/// not followed.
struct LinkNotFollowed {
    platform::LinkRefusal link;
};
/// A look, read, open or write failed with this DOS or I/O code; among them
/// access denied for a file that may not be written, ReplacedFileChanged for
/// a file that someone else changed at every try, ReplacedFileOpenForWriting
/// for one that another program kept open for writing all the wait.
struct Failed {
    uint16_t error = 0;
};
/// The file is missing, and the month file that a new one is made like (a
/// DOS name) could not be looked at: `error`.
struct ModelNotRead {
    std::string model;
    uint16_t error = 0;
};
/// The month file is this kind of file, not a regular file.
struct NotAFile {
    platform::FileKind kind = platform::FileKind::Other;
};
/// The file or its directory cannot be written, for a read-only file system
/// or an append-only or immutable mark, whatever the permissions say.
struct WriteBlocked {
    platform::WriteBlock block = platform::WriteBlock::None;
};
/// The file has this many names (hard links), which a new file in its place
/// would part.
struct ManyNames {
    uint64_t names = 0;
};
/// No new file can be made in the file's directory.
struct DirectoryNotWritable {
    std::string directory;
};
/// The file's owner ("user:group"), which a new file could not keep, and
/// what it would have had instead; `model` (a DOS name) when the file is
/// missing and these are those of the month file a new one is made like.
struct OwnerNotKept {
    std::string owner;
    std::string newOwner;
    std::string model;
};
/// An extended attribute of the file that a new file made by the user
/// `maker` could not be given; `model` as for OwnerNotKept.
struct AttributeNotKept {
    std::string attribute;
    std::string maker;
    std::string model;
};
/// The text ends at a Ctrl-Z that is not the end of the file, so added lines
/// would never be read.
struct CtrlZBeforeEnd {};
/// This line of the text (from 1) holds an LF without a CR before it, which
/// TQTODAY does not take as a line end.
struct BareLineFeed {
    size_t line = 0;
};

}  // namespace refusal

/// Nothing (std::monostate): the month file can be, or was, written.
using Refusal = std::variant<std::monostate, refusal::LockHeld, refusal::LockNotTaken, refusal::LinkNotFollowed,
                             refusal::Failed, refusal::ModelNotRead, refusal::NotAFile, refusal::WriteBlocked,
                             refusal::ManyNames, refusal::DirectoryNotWritable, refusal::OwnerNotKept,
                             refusal::AttributeNotKept, refusal::CtrlZBeforeEnd, refusal::BareLineFeed>;

/// What an update did with a month file's entries, or why it left the file
/// alone.
struct MonthImport {
    size_t added = 0;     ///< lines added
    size_t present = 0;   ///< lines the file held already
    size_t repeated = 0;  ///< lines of entries offered before in the same update, not added again
    size_t dayFull = 0;   ///< entries left out: their day would have had more than 50
    Refusal refusal;      ///< why nothing was added, if for a reason

    bool Refused() const { return !std::holds_alternative<std::monostate>(refusal); }
};

/// Takes one entry (its month-file lines).
using EntryTaker = std::function<void(const std::vector<std::string>&)>;

/// Gives the entries offered to one month, each to `take`, in their order;
/// returns 0 or a DOS error code, which ends the update. Called at each
/// reading of the month file (a month read again included).
using MonthEntries = std::function<uint16_t(const EntryTaker& take)>;

/// What a month file holds, the lines that go in and where the update is
/// (month_append.cpp).
struct MonthState;

/// One month file's update, in its order: Prepare finds the file, then
/// LockMonthUpdates takes the board's lock for it with the run's other
/// months, Read reads the file against the month's entries, and Finish
/// writes it. A refusal at any step ends the update, said in Result(); so
/// does Cancel, at any step, and the update's end: the lock is given up and
/// a new file being written removed, the month file as it was. Memory holds
/// the entries offered to the month and the lines that go in, which are at
/// most the 50 lines of each day's list; the month file itself is read as a
/// stream, whatever its size.
class MonthUpdate {
public:
    MonthUpdate();
    MonthUpdate(MonthUpdate&&) noexcept;
    MonthUpdate& operator=(MonthUpdate&&) noexcept;
    ~MonthUpdate();

    /// Begins anew with the month file `dosName` in the board's host
    /// directory (empty: the current one): its host path found. Nothing is
    /// locked or read yet.
    void Prepare(std::string_view boardDirectory, std::string_view dosName);

    /// Reads the month file of a locked update against the entries: first
    /// the entries, then the file once, from its start to its end, noting
    /// which of them it holds and how many entries each day has; then each
    /// entry is counted as present, offered already, left out, or to be
    /// added. A file that the update must not replace (not a regular file,
    /// more than one name, an owner, attribute or directory that a new file
    /// could not keep) is refused before it is opened. A missing file is made
    /// like the first of the board's other month files that is a regular
    /// file.
    void Read(const MonthEntries& entries);

    /// Writes the new lines of a read update, if any, and ends it. A file
    /// that someone else changed meanwhile is read again under the same lock
    /// against the entries anew and written, up to MonthTries writes in all.
    void Finish(const MonthEntries& entries);

    /// Ends the update where it stands, writing nothing.
    void Cancel();

    const MonthImport& Result() const;
    /// The host path of the month file, once prepared.
    const std::string& HostPath() const;

private:
    friend uint16_t LockMonthUpdates(const std::vector<MonthUpdate*>& updates, uint32_t waitMilliseconds);

    std::unique_ptr<MonthState> state;
};

/// Takes the board's lock for all the prepared updates (those not refused)
/// within one wait of `waitMilliseconds`, all of them or none: an import
/// that gives up has read and changed no month file. When the lock is not
/// had, every one of them is refused for it. Returns 0 or the DOS error
/// code.
uint16_t LockMonthUpdates(const std::vector<MonthUpdate*>& updates, uint32_t waitMilliseconds);

/// Adds the entries (each its lines, the first one carrying the type letter
/// and key) to a month file (a DOS name in the current directory), creating
/// the file when it is missing: one update, the board's lock waited for as
/// long as an import does by default. Lines end in CR LF. When nothing is to
/// be added the file is not written. On any failure the file keeps its old
/// bytes.
MonthImport AppendEntries(std::string_view dosName, const std::vector<std::vector<std::string>>& entries);

}  // namespace tqimport
