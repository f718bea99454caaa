#include "tqimport/month_append.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/dos_errors.h"
#include "platform/dos_services.h"
#include "platform/file_replace.h"
#include "platform/host_files.h"
#include "platform/link_refusal.h"
#include "platform/update_lock.h"
#include "runtime/io_result.h"
#include "sources/day_lists.h"
#include "sources/event_line.h"
#include "sources/today_key.h"
#include "toolkit/month_reader.h"

namespace tqimport {
namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr uint16_t CopyBlock = 4096;
constexpr uint8_t ReadDenyNone = platform::AccessRead | platform::SharingDenyNone;
constexpr uint16_t MonthsInYear = 12;

// Between the lines of an entry where an entry is kept as one string.
constexpr char LineSeparator = '\n';

// The entries offered to a month, while the month file is read against
// them: memory grows with these, never with the month file.
struct Offered {
    std::vector<std::vector<std::string>> entries;  ///< in the order offered
    /// Each offered entry's lines joined by LineSeparator, and whether the
    /// month file holds it.
    std::unordered_map<std::string, bool> held;
    size_t longest = 0;    ///< bytes of the longest joined entry
    size_t mostLines = 0;  ///< lines of the longest entry
};

// What the file holds already, and what its copy needs.
struct MonthText {
    std::map<std::string, size_t> entriesPerDay;  ///< by type letter and key
    bool endsInLineEnd = true;                    ///< or a line must be ended first
    uint64_t textEnd = 0;                         ///< where TQTODAY's reading stops
    bool exists = false;
    platform::FileIdentity identity;  ///< of the file that was read
};

// The replacement being written, for the break handler to remove.
platform::Replacement* Pending = nullptr;

// The list and day a line fills, "S0704"; empty for a line never taken.
std::string DayOf(std::string_view line) {
    uint16_t month;
    uint16_t day;
    if (sources::LineType(line) == sources::NoType || !sources::KeyDate(sources::LineKey(line), month, day)) {
        return {};
    }
    return std::string(line.substr(0, 1 + sources::KeyLength));
}

// Whether a line is a continuation of the entry whose first line fills
// `entryDay`: the "C" flag in column 10 under a line of the same list and day.
bool ContinuesEntry(std::string_view entryDay, std::string_view line) {
    return !entryDay.empty() && sources::LineFlag(line) == sources::ContinuationFlag && DayOf(line) == entryDay;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        if (!joined.empty()) joined += LineSeparator;
        joined += line;
    }
    return joined;
}

// Whether `entries` (a set of joined entries) holds the entry: its lines
// stand there one after the other, from an entry's first line on.
bool HoldsEntry(const std::set<std::string>& entries, const std::string& joined) {
    for (auto it = entries.lower_bound(joined); it != entries.end() && it->starts_with(joined); ++it) {
        if (it->size() == joined.size() || (*it)[joined.size()] == LineSeparator) return true;
    }
    return false;
}

// An entry of the month file as it is read, line by line: the offered
// entries it holds are the ones that its first lines make, so it is kept
// only as far as the longest offered entry reaches.
struct FileEntry {
    std::string day;  ///< of its first line; empty when no entry is under way
    std::string joined;
    size_t lines = 0;
    bool kept = true;  ///< `joined` holds all of its lines so far
};

// Adds a line of the month file to the entry under way, or begins the next
// entry with it, marking the offered entries that the file holds.
void TakeFileLine(FileEntry& entry, std::string_view line, Offered& offered) {
    if (entry.day.empty() || !ContinuesEntry(entry.day, line)) {
        entry = FileEntry{};
        entry.day = DayOf(line);
        // A line without a day is an entry of its own, which nothing continues.
        entry.kept = line.size() <= offered.longest;
        if (entry.kept) entry.joined = line;
    } else if (entry.kept) {
        entry.kept = entry.lines < offered.mostLines && entry.joined.size() + 1 + line.size() <= offered.longest;
        if (entry.kept) {
            entry.joined += LineSeparator;
            entry.joined += line;
        }
    }
    ++entry.lines;
    if (!entry.kept) return;
    const auto found = offered.held.find(entry.joined);
    if (found != offered.held.end()) found->second = true;
}

// Reads the month file once, as TQTODAY reads it: whether it can be added
// to, where its text ends, how many entries each day has, and which of the
// offered entries it holds.
MonthImport ReadMonthText(const std::string& hostPath, MonthText& text, Offered& offered) {
    MonthImport result;
    toolkit::MonthFileReader reader;
    const uint16_t opened = toolkit::OpenBoardMonthFile(reader, hostPath);
    if (opened == platform::DosFileNotFound) return result;  // the replacement creates it
    if ((result.error = opened) != 0) return result;
    text.exists = true;
    if ((result.error = platform::IdentifyHandle(reader.file.DosHandle, text.identity)) != 0) {
        toolkit::CloseMonthFile(reader);
        return result;
    }
    FileEntry entry;
    while (toolkit::NextMonthLine(reader)) {
        // Lines added behind LF line ends would mix the two kinds in one
        // file, and TQTODAY reads those LFs as part of its lines.
        if (reader.facts.bareLineFeeds > 0) {
            result.bareLineFeedLine = reader.lineNumber;
            toolkit::CloseMonthFile(reader);
            return result;
        }
        const std::string day = DayOf(reader.line);
        if (!day.empty()) ++text.entriesPerDay[day];
        TakeFileLine(entry, reader.line, offered);
    }
    text.endsInLineEnd = reader.lineNumber == 0 || reader.facts.endsWithCr;
    const toolkit::MonthTail tail = toolkit::FinishMonthFile(reader);
    if ((result.error = reader.error) != 0) return result;
    text.textEnd = reader.offset;
    result.ctrlZBeforeEnd = tail.ctrlZ && tail.linesAfter > 0;
    return result;
}

// Takes the entries offered to a month; 0 or the source's code.
uint16_t TakeOffered(const MonthEntries& entries, Offered& offered) {
    return entries([&](const std::vector<std::string>& lines) {
        if (lines.empty()) return;
        std::string joined = Joined(lines);
        offered.longest = std::max(offered.longest, joined.size());
        offered.mostLines = std::max(offered.mostLines, lines.size());
        offered.held.emplace(std::move(joined), false);
        offered.entries.push_back(lines);
    });
}

uint16_t Put(platform::Replacement& replacement, std::string_view bytes) {
    uint32_t written = 0;
    const uint16_t code =
        platform::WriteReplacement(replacement, bytes.data(), static_cast<uint32_t>(bytes.size()), written);
    if (code != 0) return code;
    return written == bytes.size() ? 0 : runtime::IoDiskWrite;
}

// The old file's text, up to where TQTODAY's reading stops (a trailing
// Ctrl-Z is left behind, as an append would write over it), from the file
// that was read: another file at its name now (an editor's save), or one cut
// shorter than its text (a rewrite in place), is a file someone else
// changed, as the commit would find it.
uint16_t CopyText(const std::string& hostPath, const MonthText& text, platform::Replacement& replacement) {
    platform::DosHandle handle;
    uint16_t code = platform::OpenBoardFile(hostPath.c_str(), ReadDenyNone, handle);
    if (code == platform::DosFileNotFound) return platform::ReplacedFileChanged;
    if (code != 0) return code;
    platform::FileIdentity identity;
    code = platform::IdentifyHandle(handle, identity);
    if (code == 0 && !(identity == text.identity)) code = platform::ReplacedFileChanged;
    std::array<char, CopyBlock> block;
    uint64_t left = text.textEnd;
    while (code == 0 && left > 0) {
        const uint16_t want = left < CopyBlock ? static_cast<uint16_t>(left) : CopyBlock;
        uint16_t got = 0;
        code = platform::ReadHandle(handle, block.data(), want, got);
        if (code == 0 && got == 0) code = platform::ReplacedFileChanged;
        if (code == 0) code = Put(replacement, std::string_view(block.data(), got));
        left -= got;
    }
    const uint16_t closed = platform::CloseHandle(handle);
    return code != 0 ? code : closed;
}

// Writes the old text and the new lines to a new file and puts it in place of
// the old one, while the old one is still the file as it was read (`read`).
// A missing file is made like the file at `modelPath` (none: empty).
uint16_t ReplaceMonthFile(const std::string& hostPath, const std::string& modelPath, const platform::FileStamp& read,
                          uint32_t writerWaitMilliseconds, const MonthText& text,
                          const std::vector<std::string>& lines) {
    platform::Replacement replacement;
    uint16_t code = platform::BeginReplacement(hostPath.c_str(), replacement, modelPath.c_str());
    if (code != 0) return code;
    replacement.checkUnchanged = true;
    replacement.unchanged = read;
    // A writer that keeps the file open (a ">>" loop) would write on into
    // the old file after the rename: the commit waits for it to close it.
    replacement.waitForWriters = true;
    replacement.writerWaitMilliseconds = writerWaitMilliseconds;
    Pending = &replacement;
    if (text.exists) code = CopyText(hostPath, text, replacement);
    if (code == 0 && !text.endsInLineEnd) code = Put(replacement, LineEnd);
    for (size_t i = 0; code == 0 && i < lines.size(); ++i) {
        code = Put(replacement, lines[i]);
        if (code == 0) code = Put(replacement, LineEnd);
    }
    if (code == 0) {
        code = platform::CommitReplacement(replacement);
    } else {
        platform::AbandonReplacement(replacement);
    }
    Pending = nullptr;
    return code;
}

// What keeps the update from replacing the month file, before it is read:
// only a writable regular file (or none) of one name, whose owner,
// attributes and directory a new file keeps, is replaced; a missing one is
// made like the month file `model` (a DOS name). Nothing else is opened, so
// a FIFO cannot block the import.
MonthImport ReplaceableOrWhy(const platform::ReplacementCheck& check, std::string_view model) {
    MonthImport result;
    const platform::FileKind kind = check.stamp.kind;
    if (kind != platform::FileKind::Missing && kind != platform::FileKind::Regular) {
        result.notAFile = kind;
    } else if (check.block != platform::WriteBlock::None) {
        result.writeBlock = check.block;
    } else if (!check.writable) {
        result.error = platform::DosAccessDenied;
    } else if (check.stamp.links > 1) {
        result.names = check.stamp.links;
    } else if (!check.directoryWritable) {
        result.readOnlyDirectory = check.directory;
    } else if (!check.ownerKept) {
        result.owner = check.owner;
        result.newOwner = check.newOwner;
    } else if (!check.attributeNotKept.empty()) {
        result.attributeNotKept = check.attributeNotKept;
        result.maker = check.maker;
    }
    if (check.likeModel && result.Refused()) result.model = model;
    return result;
}

// The first of the board's other month files that is a regular file (through
// a link, its target), which a missing month file is made like: its DOS name
// and host path, or empty ones.
void FindModel(std::string_view boardDirectory, const std::string& hostPath, std::string& name, std::string& path) {
    for (uint16_t month = 1; month <= MonthsInYear; ++month) {
        const std::string other(sources::MonthFileNameOf(month));
        std::string otherPath;
        if (platform::DosNameInHostDirectory(boardDirectory, other.c_str(), otherPath) != 0) continue;
        if (otherPath == hostPath || platform::KindOfHostPath(otherPath.c_str()) != platform::FileKind::Regular) {
            continue;
        }
        name = other;
        path = otherPath;
        return;
    }
    name.clear();
    path.clear();
}

}  // namespace

struct MonthState {
    std::string boardDirectory;
    std::string hostPath;  ///< of the month file in the board's directory
    /// The month file a missing one is made like, its DOS name and host path;
    /// empty when there is none.
    std::string modelName;
    std::string modelPath;
    platform::FileStamp read;  ///< the file as it was when read
    platform::UpdateLock lock;
    MonthText text;
    std::vector<std::string> lines;  ///< to be added
    uint32_t waitMilliseconds = 0;   ///< for the board's lock, and for a writer of the file
    bool locked = false;             ///< the lock is held
    bool open = false;               ///< locked and read, to be written
};

MonthUpdate::MonthUpdate() = default;
MonthUpdate::MonthUpdate(MonthUpdate&&) noexcept = default;
MonthUpdate& MonthUpdate::operator=(MonthUpdate&&) noexcept = default;
MonthUpdate::~MonthUpdate() = default;

void BeginMonthUpdate(MonthUpdate& update, std::string_view boardDirectory, std::string_view dosName,
                      const MonthEntries& entries) {
    PrepareMonthUpdate(update, boardDirectory, dosName);
    if (LockMonthUpdates({&update}, UpdateWaitMilliseconds) == 0) ReadMonthUpdate(update, entries);
}

void PrepareMonthUpdate(MonthUpdate& update, std::string_view boardDirectory, std::string_view dosName) {
    CancelMonthUpdate(update);
    update.state = std::make_unique<MonthState>();
    update.result = MonthImport{};
    update.state->boardDirectory = boardDirectory;
    const std::string name(dosName);
    update.result.error = platform::DosNameInHostDirectory(boardDirectory, name.c_str(), update.state->hostPath);
}

uint16_t LockMonthUpdates(const std::vector<MonthUpdate*>& updates, uint32_t waitMilliseconds) {
    std::vector<MonthUpdate*> prepared;
    std::vector<std::string> paths;
    for (MonthUpdate* update : updates) {
        if (!update->state || update->result.error != 0) continue;
        prepared.push_back(update);
        paths.push_back(update->state->hostPath);
    }
    std::vector<platform::UpdateLock> locks;
    platform::UpdateLock unheld;
    const uint16_t code = platform::LockAllForUpdate(paths, waitMilliseconds, locks, unheld);
    for (size_t i = 0; i < prepared.size(); ++i) {
        MonthUpdate& update = *prepared[i];
        if (code != 0) {
            update.result.error = code;
            update.result.busy = code == platform::DosLockViolation;
            update.result.lockFile = unheld.file;
            continue;
        }
        update.state->lock = locks[i];
        update.state->locked = true;
        update.state->waitMilliseconds = waitMilliseconds;
    }
    return code;
}

namespace {

// Counts each offered entry, in its order, as present, offered already,
// left out, or to be added. An entry is one unit: all of its lines are
// added, or none; it is added when neither the file nor the entries taken
// before hold it and its day keeps within the list's 50 entries.
void TakeEntries(const Offered& offered, MonthState& state, MonthImport& result) {
    std::set<std::string> taken;
    for (const std::vector<std::string>& entry : offered.entries) {
        std::string joined = Joined(entry);
        if (offered.held.at(joined)) {
            result.present += entry.size();
            continue;
        }
        if (HoldsEntry(taken, joined)) {
            result.repeated += entry.size();
            continue;
        }
        size_t& onDay = state.text.entriesPerDay[DayOf(entry.front())];
        if (onDay + entry.size() > sources::DayListEntries) {
            ++result.dayFull;
            continue;
        }
        onDay += entry.size();
        taken.insert(std::move(joined));
        state.lines.insert(state.lines.end(), entry.begin(), entry.end());
    }
}

}  // namespace

void ReadMonthUpdate(MonthUpdate& update, const MonthEntries& entries) {
    if (!update.state || !update.state->locked) return;
    MonthState& state = *update.state;
    state.text = MonthText{};
    state.lines.clear();
    // The stamp comes before the reading: a change during the reading is a
    // change the commit sees.
    platform::ReplacementCheck check;
    update.result = MonthImport{};
    // The path is walked at each of them (a month begun again included), so
    // a link planted since is judged too: its refusal is kept for the report.
    state.modelName.clear();
    state.modelPath.clear();
    update.result.error = platform::CheckReplacement(state.hostPath.c_str(), check);
    update.result.refusedLink = platform::LastLinkRefusal();
    if (update.result.error == 0 && check.stamp.kind == platform::FileKind::Missing) {
        FindModel(state.boardDirectory, state.hostPath, state.modelName, state.modelPath);
        if (!state.modelPath.empty()) {
            update.result.error = platform::CheckReplacement(state.hostPath.c_str(), check, state.modelPath.c_str());
            update.result.refusedLink = platform::LastLinkRefusal();
        }
    }
    if (update.result.error == 0) update.result = ReplaceableOrWhy(check, state.modelName);
    if (!update.result.Refused()) {
        state.read = check.stamp;
        Offered offered;
        if (const uint16_t code = TakeOffered(entries, offered)) {
            update.result.error = code;
        } else {
            update.result = ReadMonthText(state.hostPath, state.text, offered);
            update.result.refusedLink = platform::LastLinkRefusal();
            if (!update.result.Refused()) TakeEntries(offered, state, update.result);
        }
    }
    state.open = !update.result.Refused();
    if (!state.open) CancelMonthUpdate(update);
}

const std::string& MonthHostPath(const MonthUpdate& update) { return update.state->hostPath; }

void FinishMonthUpdate(MonthUpdate& update) {
    if (!update.state || !update.state->open) return;
    MonthState& state = *update.state;
    if (!state.lines.empty()) {
        update.result.error = ReplaceMonthFile(state.hostPath, state.modelPath, state.read, state.waitMilliseconds,
                                               state.text, state.lines);
        // The replacement's last walk of the path is the one that failed, if one did.
        if (update.result.error != 0) update.result.refusedLink = platform::LastLinkRefusal();
        update.result.changed = update.result.error == platform::ReplacedFileChanged;
        if (update.result.error == 0) update.result.added = state.lines.size();
    }
    // A month file changed under the update is read again under the same
    // lock (ReadMonthUpdate); otherwise the update is over.
    state.open = false;
    if (!update.result.changed) CancelMonthUpdate(update);
}

void CancelMonthUpdate(MonthUpdate& update) {
    if (!update.state || !update.state->locked) return;
    platform::UnlockForUpdate(update.state->lock);
    update.state->locked = false;
    update.state->open = false;
}

void FinishMonthUpdateAgainstChanges(MonthUpdate& update, const MonthEntries& entries) {
    FinishMonthUpdate(update);
    for (int tries = 1; update.result.changed && tries < MonthTries; ++tries) {
        ReadMonthUpdate(update, entries);
        FinishMonthUpdate(update);
    }
    CancelMonthUpdate(update);
}

MonthImport AppendEntries(std::string_view dosName, const std::vector<std::vector<std::string>>& entries) {
    const MonthEntries offer = [&](const EntryTaker& take) -> uint16_t {
        for (const std::vector<std::string>& entry : entries) take(entry);
        return 0;
    };
    MonthUpdate update;
    BeginMonthUpdate(update, {}, dosName, offer);
    FinishMonthUpdateAgainstChanges(update, offer);
    return update.result;
}

void AbandonPendingAppend() {
    if (Pending != nullptr) platform::AbandonReplacement(*Pending);
    Pending = nullptr;
}

}  // namespace tqimport
