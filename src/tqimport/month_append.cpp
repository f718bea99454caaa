#include "tqimport/month_append.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <variant>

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

// The refusal of a host call that failed with `code`: a link the walk of
// the path would not follow, named, or the code.
Refusal FailureOf(uint16_t code) {
    platform::LinkRefusal link = platform::LastLinkRefusal();
    if (link.Refused()) return refusal::LinkNotFollowed{std::move(link)};
    if (code != 0) return refusal::Failed{code};
    return {};
}

// Reads the month file once, as TQTODAY reads it: whether it can be added
// to, where its text ends, how many entries each day has, and which of the
// offered entries it holds.
Refusal ReadMonthText(const std::string& hostPath, MonthText& text, Offered& offered) {
    toolkit::MonthFileReader reader;
    const uint16_t opened = toolkit::OpenBoardMonthFile(reader, hostPath);
    if (opened == platform::DosFileNotFound) return FailureOf(0);  // the replacement creates it
    if (opened != 0) return FailureOf(opened);
    text.exists = true;
    if (const uint16_t code = platform::IdentifyHandle(reader.file.DosHandle, text.identity)) {
        toolkit::CloseMonthFile(reader);
        return FailureOf(code);
    }
    FileEntry entry;
    while (toolkit::NextMonthLine(reader)) {
        // Lines added behind LF line ends would mix the two kinds in one
        // file, and TQTODAY reads those LFs as part of its lines.
        if (reader.facts.bareLineFeeds > 0) {
            const size_t line = reader.lineNumber;
            toolkit::CloseMonthFile(reader);
            return refusal::BareLineFeed{line};
        }
        const std::string day = DayOf(reader.line);
        if (!day.empty()) ++text.entriesPerDay[day];
        TakeFileLine(entry, reader.line, offered);
    }
    text.endsInLineEnd = reader.lineNumber == 0 || reader.facts.endsWithCr;
    const toolkit::MonthTail tail = toolkit::FinishMonthFile(reader);
    if (reader.error != 0) return FailureOf(reader.error);
    text.textEnd = reader.offset;
    if (tail.ctrlZ && tail.linesAfter > 0) return refusal::CtrlZBeforeEnd{};
    return FailureOf(0);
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

// Writes the old text and the new lines to the new file begun in
// `replacement`.
uint16_t WriteMonthText(const std::string& hostPath, const MonthText& text, const std::vector<std::string>& lines,
                        platform::Replacement& replacement) {
    uint16_t code = text.exists ? CopyText(hostPath, text, replacement) : 0;
    if (code == 0 && !text.endsInLineEnd) code = Put(replacement, LineEnd);
    for (size_t i = 0; code == 0 && i < lines.size(); ++i) {
        code = Put(replacement, lines[i]);
        if (code == 0) code = Put(replacement, LineEnd);
    }
    return code;
}

// What keeps the update from replacing the month file, before it is read:
// only a writable regular file (or none) of one name, whose owner,
// attributes and directory a new file keeps, is replaced; a missing one is
// made like the month file `model` (a DOS name). Nothing else is opened, so
// a FIFO cannot block the import.
Refusal ReplaceableOrWhy(const platform::ReplacementCheck& check, std::string_view model) {
    const platform::FileKind kind = check.stamp.kind;
    if (kind != platform::FileKind::Missing && kind != platform::FileKind::Regular) return refusal::NotAFile{kind};
    if (check.block != platform::WriteBlock::None) return refusal::WriteBlocked{check.block};
    if (!check.writable) return refusal::Failed{platform::DosAccessDenied};
    if (check.stamp.links > 1) return refusal::ManyNames{check.stamp.links};
    if (!check.directoryWritable) return refusal::DirectoryNotWritable{check.directory};
    const std::string madeLike = check.likeModel ? std::string(model) : std::string();
    if (!check.ownerKept) return refusal::OwnerNotKept{check.owner, check.newOwner, madeLike};
    if (!check.attributeNotKept.empty())
        return refusal::AttributeNotKept{check.attributeNotKept, check.maker, madeLike};
    return {};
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

// Where an update is. Prepared, then Locked (with the run's other months),
// Read, Writing (a new file open, which Cancel removes), and back to Locked
// when the write found the file changed, to be read again; Ended by a
// refusal, a write or Cancel, the lock given up.
enum class Stage { Prepared, Locked, Read, Writing, Ended };

struct MonthState {
    Stage stage = Stage::Prepared;
    std::string boardDirectory;
    std::string hostPath;  ///< of the month file in the board's directory
    /// The month file a missing one is made like, its DOS name and host path;
    /// empty when there is none.
    std::string modelName;
    std::string modelPath;
    platform::FileStamp read;  ///< the file as it was when read
    platform::UpdateLock lock;
    uint32_t waitMilliseconds = 0;  ///< for the board's lock, and for a writer of the file
    MonthText text;
    std::vector<std::string> lines;     ///< to be added
    platform::Replacement replacement;  ///< while Writing
    MonthImport result;
};

namespace {

// Counts each offered entry, in its order, as present, offered already,
// left out, or to be added. An entry is one unit: all of its lines are
// added, or none; it is added when neither the file nor the entries taken
// before hold it and its day keeps within the list's 50 entries.
void TakeEntries(const Offered& offered, MonthState& state) {
    MonthImport& result = state.result;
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

// Ends the update: a new file being written is removed and the lock given
// up; `why`, if any, says why nothing was written.
void End(MonthState& state, Refusal why = {}) {
    if (state.stage == Stage::Writing) platform::AbandonReplacement(state.replacement);
    if (state.stage == Stage::Locked || state.stage == Stage::Read || state.stage == Stage::Writing) {
        platform::UnlockForUpdate(state.lock);
    }
    state.stage = Stage::Ended;
    if (!std::holds_alternative<std::monostate>(why)) state.result.refusal = std::move(why);
}

// What keeps a locked update from replacing its month file, looked at
// before the file is read; the model a missing one is made like is found.
// The path is walked at each reading (a month read again included), so a
// link planted since is judged too.
Refusal CheckMonthFile(MonthState& state) {
    state.modelName.clear();
    state.modelPath.clear();
    // The stamp comes before the reading: a change during the reading is a
    // change the commit sees.
    platform::ReplacementCheck check;
    if (const uint16_t code = platform::CheckReplacement(state.hostPath.c_str(), check)) return FailureOf(code);
    if (check.stamp.kind == platform::FileKind::Missing) {
        FindModel(state.boardDirectory, state.hostPath, state.modelName, state.modelPath);
        if (!state.modelPath.empty()) {
            const uint16_t code = platform::CheckReplacement(state.hostPath.c_str(), check, state.modelPath.c_str());
            if (code != 0 && platform::LastLinkRefusal().Refused()) return FailureOf(code);
            // The month file was looked at already: what failed is the model.
            if (code != 0) return refusal::ModelNotRead{state.modelName, code};
        }
    }
    if (Refusal why = ReplaceableOrWhy(check, state.modelName); !std::holds_alternative<std::monostate>(why)) {
        return why;
    }
    state.read = check.stamp;
    return {};
}

// Writes the old text and the new lines to a new file and puts it in place
// of the old one, while the old one is still the file as it was read.
uint16_t WriteMonth(MonthState& state) {
    uint16_t code = platform::BeginReplacement(state.hostPath.c_str(), state.replacement, state.modelPath.c_str());
    if (code != 0) return code;
    state.stage = Stage::Writing;
    state.replacement.checkUnchanged = true;
    state.replacement.unchanged = state.read;
    // A writer that keeps the file open (a ">>" loop) would write on into
    // the old file after the rename: the commit waits for it to close it.
    state.replacement.waitForWriters = true;
    state.replacement.writerWaitMilliseconds = state.waitMilliseconds;
    code = WriteMonthText(state.hostPath, state.text, state.lines, state.replacement);
    if (code != 0) return code;
    code = platform::CommitReplacement(state.replacement);
    state.stage = Stage::Locked;
    return code;
}

}  // namespace

MonthUpdate::MonthUpdate() = default;
MonthUpdate::MonthUpdate(MonthUpdate&&) noexcept = default;
MonthUpdate& MonthUpdate::operator=(MonthUpdate&& other) noexcept {
    Cancel();
    state = std::move(other.state);
    return *this;
}
MonthUpdate::~MonthUpdate() { Cancel(); }

void MonthUpdate::Prepare(std::string_view boardDirectory, std::string_view dosName) {
    Cancel();
    state = std::make_unique<MonthState>();
    state->boardDirectory = boardDirectory;
    const std::string name(dosName);
    if (const uint16_t code = platform::DosNameInHostDirectory(boardDirectory, name.c_str(), state->hostPath)) {
        End(*state, refusal::Failed{code});
    }
}

uint16_t LockMonthUpdates(const std::vector<MonthUpdate*>& updates, uint32_t waitMilliseconds) {
    std::vector<MonthState*> prepared;
    std::vector<std::string> paths;
    for (MonthUpdate* update : updates) {
        if (!update->state || update->state->stage != Stage::Prepared) continue;
        prepared.push_back(update->state.get());
        paths.push_back(update->state->hostPath);
    }
    std::vector<platform::UpdateLock> locks;
    platform::UpdateLock unheld;
    const uint16_t code = platform::LockAllForUpdate(paths, waitMilliseconds, locks, unheld);
    for (size_t i = 0; i < prepared.size(); ++i) {
        MonthState& state = *prepared[i];
        if (code == 0) {
            state.lock = locks[i];
            state.waitMilliseconds = waitMilliseconds;
            state.stage = Stage::Locked;
        } else if (unheld.file.path.empty()) {
            End(state, refusal::Failed{code});
        } else if (code == platform::DosLockViolation) {
            End(state, refusal::LockHeld{unheld.file});
        } else {
            End(state, refusal::LockNotTaken{code, unheld.file});
        }
    }
    return code;
}

void MonthUpdate::Read(const MonthEntries& entries) {
    if (!state || state->stage != Stage::Locked) return;
    state->text = MonthText{};
    state->lines.clear();
    state->result = MonthImport{};
    Refusal why = CheckMonthFile(*state);
    if (std::holds_alternative<std::monostate>(why)) {
        Offered offered;
        if (const uint16_t code = TakeOffered(entries, offered)) {
            why = refusal::Failed{code};
        } else {
            why = ReadMonthText(state->hostPath, state->text, offered);
            if (std::holds_alternative<std::monostate>(why)) TakeEntries(offered, *state);
        }
    }
    if (std::holds_alternative<std::monostate>(why)) {
        state->stage = Stage::Read;
    } else {
        End(*state, std::move(why));
    }
}

void MonthUpdate::Finish(const MonthEntries& entries) {
    for (int tries = 1; state && state->stage == Stage::Read && !state->lines.empty(); ++tries) {
        const uint16_t code = WriteMonth(*state);
        if (code == 0) {
            state->result.added = state->lines.size();
            break;
        }
        // The replacement's last walk of the path is the one that failed.
        if (code != platform::ReplacedFileChanged || tries == MonthTries) {
            End(*state, FailureOf(code));
            return;
        }
        // A month file changed under the update is read again under the
        // same lock, its entries offered anew.
        if (state->stage == Stage::Writing) platform::AbandonReplacement(state->replacement);
        state->stage = Stage::Locked;
        Read(entries);
    }
    Cancel();
}

void MonthUpdate::Cancel() {
    if (state && state->stage != Stage::Ended) End(*state);
}

const MonthImport& MonthUpdate::Result() const {
    static const MonthImport none;
    return state ? state->result : none;
}

const std::string& MonthUpdate::HostPath() const { return state->hostPath; }

MonthImport AppendEntries(std::string_view dosName, const std::vector<std::vector<std::string>>& entries) {
    const MonthEntries offer = [&](const EntryTaker& take) -> uint16_t {
        for (const std::vector<std::string>& entry : entries) take(entry);
        return 0;
    };
    MonthUpdate update;
    update.Prepare({}, dosName);
    LockMonthUpdates({&update}, UpdateWaitMilliseconds);
    update.Read(offer);
    update.Finish(offer);
    return update.Result();
}

}  // namespace tqimport
