// The recording fake DOS: every DOS call goes to the production DOS rules
// (platform/dos_rules.cpp) over the in-memory disk (memory_disk.cpp), and is
// recorded with its result. The host services the rules do not give (the
// host-path queries, the replacement, the update lock, the date, the
// standard output) are played here on the same disk.
#include "support/fake_dos.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "platform/break_check.h"
#include "platform/dos_errors.h"
#include "platform/dos_rules.h"
#include "platform/file_replace.h"
#include "platform/host_files.h"
#include "platform/link_refusal.h"
#include "support/memory_disk.h"

namespace fakedos {
namespace {

// Shared by the fakedos controls and the platform functions below: the first set up and read this
// state, the second act on it.
std::vector<DosCall> Recorded;
std::string Output;
std::string ErrorLines;
platform::DosVersion Version = platform::HostDosVersion;
platform::DosDate Today{2024, 7, 4, 4};
std::function<void(char)> OutputObserver;
// The replacements being written, by their host number: the target's key and
// the new bytes.
std::map<intptr_t, std::pair<std::string, std::string>> Replacements;
// Counts on through Reset, so a number left over from an earlier test never names a later
// replacement.
intptr_t NextReplacement = 1;
// Negative means no break is armed; otherwise the number of replacement writes still to pass
// before it.
int BreakAtReplacementWrite = -1;
std::function<void()> CommitAction;
std::function<void()> BeginAction;
// Not set back by Reset either: each ReplaceFile gets a number that no file before it had.
uint64_t Generations = 0;
const char* const SpoolDirectoryName = "<TEMP>";
const char* const CurrentDirectory = "C:\\BBS";

DosCall NewCall(CallKind kind, const char* name = "") {
    DosCall call;
    call.kind = kind;
    call.name = name;
    return call;
}

// The file a handle has open: the one whose identity on the disk (its key)
// the handle gives; nullptr for a handle that is not open.
FakeFile* FileOfHandle(platform::DosHandle handle) {
    platform::FileIdentity identity;
    // Asks the rules directly, so that looking up a handle leaves no trace in the recorded calls.
    if (platform::dosrules::IdentifyHandle(handle, identity) != platform::DosOk) return nullptr;
    for (auto& [key, file] : Disk) {
        // The disk has no numbers for its files, so the hash of the key serves as identity here
        // and in DescribeHostPath; the two must hash the same key in the same way.
        if (std::hash<std::string>{}(key) == identity.file) return &file;
    }
    return nullptr;
}

// Records a DOS call and gives its result back.
uint16_t Record(const DosCall& call) {
    Recorded.push_back(call);
    return call.result;
}

}  // namespace

// Handles are closed while the files they refer to are still on the disk, and only then is the
// disk emptied. The armed actions, the pending break and the observer go too, so that none of them
// fires in the next test.
void Reset() {
    platform::BreakFlag = false;
    platform::SetBreakHandler(nullptr);
    // Every handle a test left open is closed, unrecorded; the free ones
    // answer invalid handle, which is all there is to them.
    for (platform::DosHandle h = platform::FirstFileHandle; h < platform::HandleTableSize; ++h) {
        // The rules' CloseHandle, not the recording one below.
        static_cast<void>(platform::dosrules::CloseHandle(h));
    }
    EmptyDisk();
    ResetUpdateLocks();
    Replacements.clear();
    BreakAtReplacementWrite = -1;
    CommitAction = nullptr;
    BeginAction = nullptr;
    Recorded.clear();
    Output.clear();
    ErrorLines.clear();
    Version = platform::HostDosVersion;
    Today = {2024, 7, 4, 4};
    OutputObserver = nullptr;
}

void SetVersion(uint8_t major, uint8_t minor) { Version = {major, minor}; }
// The year stays 2024, and the weekday is taken as given without being checked against the date.
void SetDate(uint8_t month, uint8_t day, uint8_t dayOfWeek) { Today = {2024, month, day, dayOfWeek}; }
void PutFile(const std::string& name, const std::string& bytes) {
    // Only the bytes are replaced. A file already there keeps its kind, its read-only mark and any
    // failure set for it, so a failure may be armed before or after the file is put. ReplaceFile
    // is the one that starts afresh.
    Disk[KeyOf(name)].bytes = bytes;
    MarkChanged(Disk[KeyOf(name)]);
}
void AddDirectory(const std::string& name) { Directories.push_back(KeyOf(name)); }
bool FileExists(const std::string& name) { return Disk.count(KeyOf(name)) != 0; }
// The existence test comes first because Disk[...] would create an empty file just by being asked.
std::string FileBytes(const std::string& name) { return FileExists(name) ? Disk[KeyOf(name)].bytes : std::string(); }
// Creates an empty file when the name is not on the disk yet, as do the other setters that go
// through Disk[...].
void SetReadOnly(const std::string& name) { Disk[KeyOf(name)].readOnly = true; }

void PutDevice(const std::string& name, const std::string& bytes) {
    FakeFile& file = Disk[KeyOf(name)];
    file.bytes = bytes;
    file.kind = platform::FileKind::CharacterDevice;
}

void PutStream(const std::string& name, const std::string& bytes) {
    FakeFile& file = Disk[KeyOf(name)];
    file.bytes = bytes;
    file.stream = true;
    file.kind = platform::FileKind::Fifo;
}

void SetStandardInput(const std::string& bytes) {
    FakeFile& file = Disk[StandardInputKey];
    file.bytes = bytes;
    file.stream = true;
    file.kind = platform::FileKind::Fifo;
}

bool SpoolOpen() {
    // An open spool is known by its removeAtClose mark alone.
    return std::any_of(Disk.begin(), Disk.end(), [](const auto& file) { return file.second.removeAtClose; });
}

void CutSpools(size_t bytes) { SpoolCut = bytes; }

// Gives the first spool in the disk's order when several are open, and an empty string when none
// is.
std::string SpoolName() {
    const auto spool =
        std::find_if(Disk.begin(), Disk.end(), [](const auto& file) { return file.second.removeAtClose; });
    return spool == Disk.end() ? std::string() : spool->first;
}

// Lets a test arm a failure for a spool before the code under test has made it.
std::string NextSpoolName() { return SpoolKey(SpoolsMade + 1); }

size_t OpenHandleCount() { return OpenFileCount(); }

void FailReads(const std::string& name, uint16_t code, int okReads) {
    // The failure belongs to the file and not to a handle, so it holds for whichever handle reads
    // it.
    FakeFile& file = Disk[KeyOf(name)];
    file.readFailure = code;
    file.okReadsLeft = okReads;
}

void FailWrites(const std::string& name, uint16_t code) { Disk[KeyOf(name)].writeFailure = code; }
void SetFreeSpace(size_t bytes) { FreeSpace = bytes; }

// The first okSeeks seeks pass and every later one fails: with 2, the third is the first to give
// the code. MoveFilePointer below does the counting.
void FailSeeks(const std::string& name, uint16_t code, int okSeeks) {
    FakeFile& file = Disk[KeyOf(name)];
    file.seekFailure = code;
    file.okSeeksLeft = okSeeks;
}

void PressBreak() { platform::RaiseBreak(); }

void BreakCheck() { platform::CheckBreak(); }

// 0 breaks in the very next replacement write; 2 lets two writes pass and breaks in the third.
void PressBreakAtReplacementWrite(int okWrites) { BreakAtReplacementWrite = okWrites; }

void SetFileKind(const std::string& name, platform::FileKind kind, uint64_t links) {
    FakeFile& file = Disk[KeyOf(name)];
    file.kind = kind;
    file.links = links;
}

// Runs once, inside CommitReplacement and before its checks, so a change the action makes to the
// target is one that the commit can notice.
void BeforeNextCommit(std::function<void()> action) { CommitAction = std::move(action); }

void BeforeNextReplacement(std::function<void()> action) { BeginAction = std::move(action); }

void KeepOpenForWriting(const std::string& name, bool open) { Disk[KeyOf(name)].openForWriting = open; }

void ReplaceFile(const std::string& name, const std::string& bytes) {
    FakeFile& file = Disk[KeyOf(name)];
    // Drops the kind, the read-only mark and the armed failures along with the old bytes. The new
    // generation changes the file's stamp even when the new bytes have the same length.
    file = FakeFile{};
    file.bytes = bytes;
    file.generation = ++Generations;
}

bool ReplacementOpen() { return !Replacements.empty(); }

// Refers to the live record: later calls still add to it and ClearCalls empties it, while CallsOf
// returns a copy.
const std::vector<DosCall>& Calls() { return Recorded; }

std::vector<DosCall> CallsOf(CallKind kind) {
    std::vector<DosCall> calls;
    for (const DosCall& call : Recorded) {
        if (call.kind == kind) calls.push_back(call);
    }
    return calls;
}

void ClearCalls() { Recorded.clear(); }
const std::string& StandardOutput() { return Output; }
const std::string& StandardError() { return ErrorLines; }

void SetStandardOutputObserver(std::function<void(char)> observer) { OutputObserver = std::move(observer); }

// Catches the exception by which TerminateProcess ends a run. -1 means that fn returned by itself;
// it cannot be mistaken for an exit code, since those are 0 to 255. Other exceptions pass through.
int ExitCodeOf(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ProcessEnded& ended) {
        return ended.exitCode;
    }
    return -1;
}

}  // namespace fakedos

namespace platform {

using fakedos::CallKind;
using fakedos::DosCall;

DosVersion GetDosVersion() {
    // Goes straight into the record, because a version call has no DOS result for Record to give
    // back.
    fakedos::Recorded.push_back(fakedos::NewCall(CallKind::Version));
    return fakedos::Version;
}

LinkRefusal LastLinkRefusal() { return {}; }

// The DOS file services: the production rules, each call recorded.

uint16_t OpenHandle(const char* name, uint8_t accessCode, DosHandle& handle) {
    DosCall call = fakedos::NewCall(CallKind::Open, name);
    call.accessCode = accessCode;
    call.result = dosrules::OpenHandle(name, accessCode, handle);
    // Copied after the call, since the handle is what the rules hand back.
    call.handle = handle;
    return fakedos::Record(call);
}

uint16_t OpenHostFile(const char* hostPath, uint8_t accessCode, DosHandle& handle) {
    DosCall call = fakedos::NewCall(CallKind::OpenHost, hostPath);
    call.accessCode = accessCode;
    call.result = dosrules::OpenHostFile(hostPath, accessCode, handle);
    call.handle = handle;
    return fakedos::Record(call);
}

// The in-memory disk has no links: a board's file opens as any host file,
// and no link is ever refused.
uint16_t OpenBoardFile(const char* hostPath, uint8_t accessCode, DosHandle& handle) {
    DosCall call = fakedos::NewCall(CallKind::OpenHost, hostPath);
    call.accessCode = accessCode;
    call.result = dosrules::OpenBoardFile(hostPath, accessCode, handle);
    call.handle = handle;
    return fakedos::Record(call);
}

uint16_t OpenHostStream(const char* hostPath, DosHandle& handle) {
    DosCall call = fakedos::NewCall(CallKind::OpenHost, hostPath);
    call.result = dosrules::OpenHostStream(hostPath, handle);
    call.handle = handle;
    return fakedos::Record(call);
}

uint16_t OpenStandardInputStream(DosHandle& handle) {
    // Recorded as an OpenHost with an empty name, which sets it apart from the opens by path.
    DosCall call = fakedos::NewCall(CallKind::OpenHost);
    call.result = dosrules::OpenStandardInputStream(handle);
    call.handle = handle;
    return fakedos::Record(call);
}

// Not recorded, so opening a spool does not show in a test's list of calls; reads and writes
// through its handle do.
uint16_t OpenSpoolFile(DosHandle& handle) { return dosrules::OpenSpoolFile(handle); }

uint16_t IdentifyHandle(DosHandle handle, FileIdentity& identity) { return dosrules::IdentifyHandle(handle, identity); }

uint16_t CreateHandle(const char* name, DosHandle& handle) {
    DosCall call = fakedos::NewCall(CallKind::Create, name);
    call.result = dosrules::CreateHandle(name, handle);
    call.handle = handle;
    return fakedos::Record(call);
}

uint16_t CloseHandle(DosHandle handle) {
    DosCall call = fakedos::NewCall(CallKind::Close);
    call.handle = handle;
    call.result = dosrules::CloseHandle(handle);
    return fakedos::Record(call);
}

uint16_t ReadHandle(DosHandle handle, void* buffer, uint16_t count, uint16_t& bytesRead) {
    DosCall call = fakedos::NewCall(CallKind::Read);
    call.handle = handle;
    call.count = count;
    call.result = dosrules::ReadHandle(handle, buffer, count, bytesRead);
    // Kept beside the count asked for, so a short read can be told from a full one.
    call.done = bytesRead;
    return fakedos::Record(call);
}

// A run is recorded as the one read it is on this disk.
uint16_t ReadHandleRun(DosHandle handle, uint16_t block, uint16_t blocks, char*& bytes, uint16_t& bytesRead) {
    return dosrules::ReadHandleRun(handle, block, blocks, bytes, bytesRead);
}

uint16_t WriteHandle(DosHandle handle, const void* buffer, uint16_t count, uint16_t& bytesWritten) {
    DosCall call = fakedos::NewCall(CallKind::Write);
    call.handle = handle;
    call.count = count;
    call.result = dosrules::WriteHandle(handle, buffer, count, bytesWritten);
    call.done = bytesWritten;
    // Copies only the bytes that were written, so a write cut short is recorded with what reached
    // the disk. The copy also leaves the caller free to reuse its buffer.
    call.bytes.assign(static_cast<const char*>(buffer), bytesWritten);
    return fakedos::Record(call);
}

uint16_t MoveFilePointer(DosHandle handle, int32_t offset, uint8_t method, int32_t& position) {
    DosCall call = fakedos::NewCall(CallKind::Seek);
    call.handle = handle;
    call.offset = offset;
    call.method = method;
    // Set before the branch, so that a seek failing by order of a test leaves a defined position.
    position = 0;
    fakedos::FakeFile* file = fakedos::FileOfHandle(handle);
    // The counter is touched only when a failure is armed. With okSeeksLeft at 1 the test sees 1
    // and lets the seek pass, then sees 0 and fails this one and those after it.
    if (file != nullptr && file->seekFailure != 0 && file->okSeeksLeft-- <= 0) {
        call.result = file->seekFailure;
    } else {
        call.result = dosrules::MoveFilePointer(handle, offset, method, position);
    }
    return fakedos::Record(call);
}

uint16_t GetDeviceInformation(DosHandle handle, uint16_t& info) { return dosrules::GetDeviceInformation(handle, info); }

uint16_t LockRegion(DosHandle handle, uint8_t operation, uint32_t offset, uint32_t length) {
    // The record holds the handle and the result, but not the operation or the region.
    DosCall call = fakedos::NewCall(CallKind::Lock);
    call.handle = handle;
    call.result = dosrules::LockRegion(handle, operation, offset, length);
    return fakedos::Record(call);
}

// The host-path queries on the in-memory disk.

FileKind KindOfHostPath(const char* hostPath) {
    const std::string key = fakedos::KeyOf(hostPath);
    if (fakedos::IsDirectory(key)) return FileKind::Directory;
    const auto file = fakedos::Disk.find(key);
    if (file == fakedos::Disk.end()) return FileKind::Missing;
    return file->second.kind;
}

uint16_t DescribeHostPath(const char* hostPath, FileIdentity& identity, FileKind& kind) {
    CheckBreak();
    const std::string key = fakedos::KeyOf(hostPath);
    // Filled in before it is known whether anything stands at the path, and cleared again below
    // when nothing does; kind is then Missing.
    identity = FileIdentity{0, std::hash<std::string>{}(key)};
    kind = KindOfHostPath(hostPath);
    if (fakedos::Disk.count(key) != 0 || fakedos::IsDirectory(key)) return DosOk;
    identity = FileIdentity{};
    return DosFileNotFound;
}

std::string SpoolDirectory() { return fakedos::SpoolDirectoryName; }

// The fake disk keeps no owners, as Windows shows none.
std::string OwnerOfHostPath(const char*) { return {}; }

std::string CallingUserName() { return {}; }

bool HostPathExists(const char* hostPath) {
    const std::string key = fakedos::KeyOf(hostPath);
    return fakedos::Disk.count(key) != 0 ||
           std::find(fakedos::Directories.begin(), fakedos::Directories.end(), key) != fakedos::Directories.end();
}

uint16_t CheckHostDirectory(const char* hostPath) {
    const std::string key = fakedos::KeyOf(hostPath);
    if (std::find(fakedos::Directories.begin(), fakedos::Directories.end(), key) != fakedos::Directories.end()) {
        return DosOk;
    }
    // A file where a directory is wanted gives path not found; a name with nothing at all gives
    // file not found.
    return fakedos::Disk.count(key) != 0 ? DosPathNotFound : DosFileNotFound;
}

uint16_t DosNameInHostDirectory(std::string_view hostDirectory, const char* dosName, std::string& hostPath) {
    // Cleared first, so a refused empty name leaves no old path behind. Success says nothing about
    // whether the file exists.
    hostPath.clear();
    if (dosName[0] == '\0') return DosFileNotFound;
    hostPath = HostPathIn(hostDirectory, dosName);
    return DosOk;
}

DosDate GetDate() { return fakedos::Today; }

std::string CurrentDirectoryName() { return fakedos::CurrentDirectory; }

void WriteStandardErrorLine(std::string_view line) {
    fakedos::ErrorLines.append(line);
    fakedos::ErrorLines.push_back('\n');
}

void WriteStandardOutput(char c) {
    // Stored before the observer is called, so an observer that looks at StandardOutput finds the
    // character already there.
    fakedos::Output.push_back(c);
    if (fakedos::OutputObserver) fakedos::OutputObserver(c);
}

// The exception unwinds to ExitCodeOf, so nothing after the call runs, as with a real exit, but
// destructors on the way do. A noexcept function in between would end the whole test program.
void TerminateProcess(uint8_t exitCode) { throw fakedos::ProcessEnded{exitCode}; }

// The replacement on the in-memory disk: the new bytes are kept aside and
// become the file's at the commit; the file's own write failure and the free
// space apply to them.
namespace {

// The fake's stamp, as a host's: which file stands at the name (a file put
// in its place is another), its size and when it last changed.
FileStamp StampOf(const std::string& key) {
    FileStamp stamp;
    auto found = fakedos::Disk.find(key);
    // A missing file gives the default stamp, so a target that was absent at the check and is
    // still absent at the commit counts as unchanged.
    if (found == fakedos::Disk.end()) return fakedos::IsDirectory(key) ? FileStamp{FileKind::Directory} : stamp;
    stamp.kind = found->second.kind;
    stamp.links = found->second.links;
    stamp.size = found->second.bytes.size();
    stamp.inode = found->second.generation;
    stamp.modified = static_cast<int64_t>(found->second.changed);
    return stamp;
}

}  // namespace

uint16_t CheckReplacement(const char* hostPath, ReplacementCheck& check, const char* /*modelPath*/) {
    CheckBreak();
    check = ReplacementCheck{};
    const std::string key = fakedos::KeyOf(hostPath);
    if (!fakedos::DirectoryKnown(key)) return DosPathNotFound;
    check.stamp = StampOf(key);
    // A file that does not exist yet counts as writable. Testing count first also keeps Disk[...]
    // from creating it.
    check.writable = fakedos::Disk.count(key) == 0 || !fakedos::Disk[key].readOnly;
    return DosOk;
}

uint16_t BeginReplacement(const char* hostPath, Replacement& replacement, const char* /*modelPath*/) {
    CheckBreak();
    // The action is taken out before it runs, so it happens once and may arm another. The checks
    // below then see the disk as the action left it.
    if (fakedos::BeginAction) std::exchange(fakedos::BeginAction, nullptr)();
    // Clears every field, so waitForWriters, checkUnchanged and unchanged have to be set after
    // this call to have an effect on the commit.
    replacement = Replacement{};
    const std::string key = fakedos::KeyOf(hostPath);
    if (!fakedos::DirectoryKnown(key)) return DosPathNotFound;
    if (fakedos::Disk.count(key) != 0 && fakedos::Disk[key].readOnly) return DosAccessDenied;
    const FileKind kind = StampOf(key).kind;
    // A new name or a regular file may be replaced; a directory, device or FIFO may not.
    if (kind != FileKind::Missing && kind != FileKind::Regular) return DosAccessDenied;
    replacement.host = fakedos::NextReplacement++;
    replacement.targetPath = key;
    fakedos::Replacements[replacement.host] = {key, std::string()};
    return DosOk;
}

uint16_t WriteReplacement(Replacement& replacement, const void* bytes, uint32_t count, uint32_t& written) {
    // The count is tested and then lowered: from 2 it goes 1, 0, and the third write raises the
    // break and leaves -1, which disarms it. The check that follows comes before any byte of that
    // write is kept.
    if (fakedos::BreakAtReplacementWrite >= 0 && fakedos::BreakAtReplacementWrite-- == 0) RaiseBreak();
    CheckBreak();
    // at throws for a number that is not in the map, so the replacement must have been begun and
    // neither committed nor abandoned.
    auto& [key, newBytes] = fakedos::Replacements.at(replacement.host);
    written = 0;
    if (fakedos::Disk.count(key) != 0 && fakedos::Disk[key].writeFailure != 0) return fakedos::Disk[key].writeFailure;
    // A full disk shows as a short count with DosOk: with 10 bytes free, a write of 25 gives
    // written = 10 and the next gives 0. The caller has to compare written with count.
    written = static_cast<uint32_t>(std::min<size_t>(count, fakedos::FreeSpace));
    if (fakedos::FreeSpace != fakedos::Unlimited) fakedos::FreeSpace -= written;
    newBytes.append(static_cast<const char*>(bytes), written);
    return DosOk;
}

uint16_t CommitReplacement(Replacement& replacement) {
    CheckBreak();
    if (fakedos::CommitAction) std::exchange(fakedos::CommitAction, nullptr)();
    auto found = fakedos::Replacements.find(replacement.host);
    // Looked up after the action has run, which may have put, changed or replaced the target.
    const auto target = fakedos::Disk.find(found->second.first);
    // No waiting is played here: a target held open for writing refuses the commit at once. As
    // with the refusal below, the new bytes are dropped and the target keeps its own.
    if (replacement.waitForWriters && target != fakedos::Disk.end() && target->second.openForWriting) {
        fakedos::Replacements.erase(found);
        replacement.host = -1;
        return ReplacedFileOpenForWriting;
    }
    if (replacement.checkUnchanged && !(StampOf(found->second.first) == replacement.unchanged)) {
        fakedos::Replacements.erase(found);
        replacement.host = -1;
        return ReplacedFileChanged;
    }
    // Creates the target if it is new; otherwise only the bytes change, and its kind, links and
    // generation stay.
    fakedos::Disk[found->second.first].bytes = std::move(found->second.second);
    fakedos::MarkChanged(fakedos::Disk[found->second.first]);
    fakedos::Replacements.erase(found);
    replacement.host = -1;
    return DosOk;
}

void AbandonReplacement(Replacement& replacement) {
    // Erasing a number that is not in the map does nothing, so this may also follow a commit,
    // which leaves host at -1.
    fakedos::Replacements.erase(replacement.host);
    replacement.host = -1;
}

}  // namespace platform
