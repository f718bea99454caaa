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
#include <vector>

#include "platform/file_replace.h"
#include "platform/link_refusal.h"
#include "platform/update_lock.h"

namespace tqimport {

/// How long an import waits for the board's lock, unless told otherwise
/// (tqimport --wait).
inline constexpr uint32_t UpdateWaitMilliseconds = 5000;

/// How many writes of a month file an update tries in all when someone else
/// changes the file between its reading and its rename each time; after the
/// last, the month is left as the other writer left it.
inline constexpr int MonthTries = 3;

struct MonthImport {
    size_t added = 0;     ///< lines added
    size_t present = 0;   ///< lines the file held already
    size_t repeated = 0;  ///< lines of entries offered before in the same update, not added again
    size_t dayFull = 0;   ///< entries left out: their day would have had more than 50
    uint16_t error = 0;   ///< DOS or I/O code of a failed read, open or write
    bool busy = false;    ///< the board's lock was held all the while we waited
    /// The board's lock file, when its lock was not had (busy, refused, or
    /// `error`); its path is empty otherwise.
    platform::LockFileFacts lockFile;
    /// Nothing was added: the text ends at a Ctrl-Z that is not the end of
    /// the file, so added lines would never be read.
    bool ctrlZBeforeEnd = false;
    /// Nothing was added: the first line of the text (from 1) that holds an
    /// LF without a CR before it, which TQTODAY does not take as a line end;
    /// 0 when there is none.
    size_t bareLineFeedLine = 0;
    /// Nothing was added: the month file is this kind of file, not a regular
    /// file (Missing and Regular: it is no obstacle).
    platform::FileKind notAFile = platform::FileKind::Missing;
    /// Nothing was added: the file or its directory cannot be written, for
    /// a read-only file system or an append-only or immutable mark, whatever
    /// the permissions say; None when nothing such stands in the way.
    platform::WriteBlock writeBlock = platform::WriteBlock::None;
    /// Nothing was added: the file's number of names (hard links), which a
    /// new file in its place would part; 0 when it has one.
    uint64_t names = 0;
    /// Nothing was added: the file's owner ("user:group"), which the new file
    /// could not keep, and what it would have had instead; empty when kept.
    std::string owner;
    std::string newOwner;
    /// Nothing was added: an extended attribute of the file that a new file
    /// made by the user `maker` could not be given; empty when kept.
    std::string attributeNotKept;
    std::string maker;
    /// With `owner` or `attributeNotKept`: the file is missing, and they are
    /// those of this month file (a DOS name), which a new one is made like.
    std::string model;
    /// Nothing was added: the directory, in which no new file can be made;
    /// empty when it is writable.
    std::string readOnlyDirectory;
    /// Nothing was added: the file changed (someone else wrote it) between
    /// its reading and the commit; `error` is then
    /// platform::ReplacedFileChanged. The update can be begun again.
    bool changed = false;
    /// Nothing was added: a symbolic link on the way to the file, in a
    /// directory that others can write, belongs to neither the caller nor
    /// the directory's owner, so it was not followed (`error` is then access
    /// denied); empty when no link was refused.
    platform::LinkRefusal refusedLink;

    /// After BeginMonthUpdate: whether the file is left alone, for a
    /// failure, another import, or a file that must not be added to.
    bool Refused() const {
        return error != 0 || busy || refusedLink.Refused() || ctrlZBeforeEnd || bareLineFeedLine != 0 ||
               notAFile != platform::FileKind::Missing || writeBlock != platform::WriteBlock::None || names != 0 ||
               !owner.empty() || !attributeNotKept.empty() || !readOnlyDirectory.empty();
    }
};

/// What a month file holds and the lines that go in (month_append.cpp).
struct MonthState;

/// One month file's update: begun (locked and read), then finished (written)
/// or cancelled. Memory holds the entries offered to the month and the lines
/// that go in, which are at most the 50 lines of each day's list; the month
/// file itself is read as a stream, whatever its size.
struct MonthUpdate {
    MonthUpdate();
    MonthUpdate(MonthUpdate&&) noexcept;
    MonthUpdate& operator=(MonthUpdate&&) noexcept;
    ~MonthUpdate();

    std::unique_ptr<MonthState> state;  ///< none until begun
    MonthImport result;
};

/// Takes one entry (its month-file lines).
using EntryTaker = std::function<void(const std::vector<std::string>&)>;

/// Gives the entries offered to one month, each to `take`, in their order;
/// returns 0 or a DOS error code, which ends the update. Called at each
/// reading of the month file (a month begun again included).
using MonthEntries = std::function<uint16_t(const EntryTaker& take)>;

/// Takes the update lock of the month file `dosName` in the board's host
/// directory (empty: the current one) and reads the file against the
/// entries; a failure, or a file that the update must not replace (not a
/// regular file, more than one name, an owner, attribute or directory that a
/// new file could not keep), is left in `result`. A missing file is made like
/// the first of the board's other month files that is a regular file. The
/// same as PrepareMonthUpdate, LockMonthUpdates of it alone and
/// ReadMonthUpdate.
void BeginMonthUpdate(MonthUpdate& update, std::string_view boardDirectory, std::string_view dosName,
                      const MonthEntries& entries);

/// Finds the host path of the month file `dosName` in the board's host
/// directory (empty: the current one); a failure is left in `result`.
/// Nothing is locked or read yet.
void PrepareMonthUpdate(MonthUpdate& update, std::string_view boardDirectory, std::string_view dosName);

/// Takes the update locks of all the prepared updates (those without a
/// failure) within one wait of `waitMilliseconds`, all of them or none: an
/// import that gives up has read and changed no month file. When the wait
/// runs out every update is left busy; another failure is left in each
/// update. Returns 0 or the DOS error code.
uint16_t LockMonthUpdates(const std::vector<MonthUpdate*>& updates, uint32_t waitMilliseconds);

/// Reads the month file of a locked update afresh (a month begun again when
/// its file changed under the update): first the entries, then the file
/// once, from its start to its end, noting which of them it holds and how
/// many entries each day has; then each entry is counted as present,
/// offered already, left out, or to be added. A failure or a refusal is
/// left in `result` and gives up the lock.
void ReadMonthUpdate(MonthUpdate& update, const MonthEntries& entries);

/// The host path of the month file of a begun update.
const std::string& MonthHostPath(const MonthUpdate& update);

/// Writes the new lines, if any, and gives up the lock. When someone else
/// changed the month file meanwhile, nothing is written, `result.changed` is
/// set and the lock is kept: ReadMonthUpdate then reads the file as it is
/// now (or CancelMonthUpdate ends it).
void FinishMonthUpdate(MonthUpdate& update);

/// Gives up the lock and writes nothing.
void CancelMonthUpdate(MonthUpdate& update);

/// Writes the new lines as FinishMonthUpdate does. A month file that
/// someone else changed meanwhile is read again under the same lock against
/// the entries anew, up to MonthTries writes in all. The lock is given up at
/// the end.
void FinishMonthUpdateAgainstChanges(MonthUpdate& update, const MonthEntries& entries);

/// Adds the entries (each its lines, the first one carrying the type letter
/// and key) to a month file (a DOS name in the current directory), creating the file when it is
/// missing. Lines end in CR LF. When nothing is to be added the file is not
/// written. On any failure the file keeps its old bytes. A file changed by
/// someone else meanwhile is read and added to again, up to MonthTries
/// writes in all.
MonthImport AppendEntries(std::string_view dosName, const std::vector<std::vector<std::string>>& entries);

/// Removes the new file of an append under way, leaving the month file as it
/// was; for a run ended by a break.
void AbandonPendingAppend();

}  // namespace tqimport
