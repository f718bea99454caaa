#include "support/fake_dos.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "platform/dos_errors.h"
#include "platform/file_replace.h"
#include "platform/host_files.h"
#include "platform/link_refusal.h"

namespace fakedos {
namespace {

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

struct OpenFile {
    std::string key;
    size_t position = 0;
    // The directions the access code allowed; DOS refuses the other one.
    bool canRead = true;
    bool canWrite = true;
};

constexpr size_t Unlimited = static_cast<size_t>(-1);
constexpr uint8_t LockOperation = 0;
constexpr uint8_t UnlockOperation = 1;

std::map<std::string, FakeFile> Disk;
std::vector<std::string> Directories;
std::map<platform::DosHandle, OpenFile> Open;
std::vector<DosCall> Recorded;
std::string Output;
std::string ErrorLines;
platform::DosVersion Version = platform::HostDosVersion;
platform::DosDate Today{2024, 7, 4, 4};
size_t FreeSpace = Unlimited;
bool BreakFlag = false;
platform::BreakHandler Handler = nullptr;
std::function<void(char)> OutputObserver;
size_t SpoolCut = Unlimited;
// The replacements being written, by their host number: the target's key and
// the new bytes.
std::map<intptr_t, std::pair<std::string, std::string>> Replacements;
intptr_t NextReplacement = 1;
int BreakAtReplacementWrite = -1;
std::function<void()> CommitAction;
std::function<void()> BeginAction;
uint64_t Generations = 0;
uint64_t ChangeClock = 0;
int SpoolsMade = 0;
const char* const SpoolDirectoryName = "<TEMP>";
const char* const CurrentDirectory = "C:\\BBS";
// The key of standard input on the disk: no name reaches it.
const std::string StandardInputKey = "<STANDARD INPUT>";

std::string KeyOf(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '/') c = '\\';
    }
    return key;
}

bool IsDirectory(const std::string& key) {
    return std::find(Directories.begin(), Directories.end(), key) != Directories.end();
}

bool DirectoryKnown(const std::string& key) {
    const size_t slash = key.rfind('\\');
    return slash == std::string::npos || IsDirectory(key.substr(0, slash));
}

void CheckBreak() {
    if (!BreakFlag) return;
    BreakFlag = false;
    if (Handler != nullptr) Handler();
    platform::TerminateProcess(255);
}

}  // namespace

DosCall NewCall(CallKind kind, const char* name = "") {
    DosCall call;
    call.kind = kind;
    call.name = name;
    return call;
}

namespace {

platform::DosHandle FreeHandle() {
    for (platform::DosHandle h = platform::FirstFileHandle; h < platform::HandleTableSize; ++h) {
        if (Open.find(h) == Open.end()) return h;
    }
    return platform::NoHandle;
}

}  // namespace

void Reset() {
    Disk.clear();
    Directories.clear();
    Open.clear();
    ResetUpdateLocks();
    SpoolCut = Unlimited;
    Replacements.clear();
    BreakAtReplacementWrite = -1;
    CommitAction = nullptr;
    BeginAction = nullptr;
    Recorded.clear();
    Output.clear();
    ErrorLines.clear();
    Version = platform::HostDosVersion;
    Today = {2024, 7, 4, 4};
    FreeSpace = Unlimited;
    BreakFlag = false;
    Handler = nullptr;
    OutputObserver = nullptr;
}

void SetVersion(uint8_t major, uint8_t minor) { Version = {major, minor}; }
void SetDate(uint8_t month, uint8_t day, uint8_t dayOfWeek) { Today = {2024, month, day, dayOfWeek}; }
void PutFile(const std::string& name, const std::string& bytes) {
    Disk[KeyOf(name)].bytes = bytes;
    Disk[KeyOf(name)].changed = ++ChangeClock;
}
void AddDirectory(const std::string& name) { Directories.push_back(KeyOf(name)); }
bool FileExists(const std::string& name) { return Disk.count(KeyOf(name)) != 0; }
std::string FileBytes(const std::string& name) { return FileExists(name) ? Disk[KeyOf(name)].bytes : std::string(); }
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
    return std::any_of(Disk.begin(), Disk.end(), [](const auto& file) { return file.second.removeAtClose; });
}

void CutSpools(size_t bytes) { SpoolCut = bytes; }

std::string SpoolName() {
    const auto spool =
        std::find_if(Disk.begin(), Disk.end(), [](const auto& file) { return file.second.removeAtClose; });
    return spool == Disk.end() ? std::string() : spool->first;
}

std::string NextSpoolName() { return "<SPOOL " + std::to_string(SpoolsMade + 1) + ">"; }

size_t OpenHandleCount() { return Open.size(); }

void FailReads(const std::string& name, uint16_t code, int okReads) {
    FakeFile& file = Disk[KeyOf(name)];
    file.readFailure = code;
    file.okReadsLeft = okReads;
}

void FailWrites(const std::string& name, uint16_t code) { Disk[KeyOf(name)].writeFailure = code; }
void SetFreeSpace(size_t bytes) { FreeSpace = bytes; }

void FailSeeks(const std::string& name, uint16_t code, int okSeeks) {
    FakeFile& file = Disk[KeyOf(name)];
    file.seekFailure = code;
    file.okSeeksLeft = okSeeks;
}

void PressBreak() { BreakFlag = true; }
void BreakCheck() { CheckBreak(); }

void PressBreakAtReplacementWrite(int okWrites) { BreakAtReplacementWrite = okWrites; }

void SetFileKind(const std::string& name, platform::FileKind kind, uint64_t links) {
    FakeFile& file = Disk[KeyOf(name)];
    file.kind = kind;
    file.links = links;
}

void BeforeNextCommit(std::function<void()> action) { CommitAction = std::move(action); }

void BeforeNextReplacement(std::function<void()> action) { BeginAction = std::move(action); }

void KeepOpenForWriting(const std::string& name, bool open) { Disk[KeyOf(name)].openForWriting = open; }

void ReplaceFile(const std::string& name, const std::string& bytes) {
    FakeFile& file = Disk[KeyOf(name)];
    file = FakeFile{};
    file.bytes = bytes;
    file.generation = ++Generations;
}

bool ReplacementOpen() { return !Replacements.empty(); }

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
    fakedos::Recorded.push_back(fakedos::NewCall(CallKind::Version));
    return fakedos::Version;
}

namespace {

// An open as both opens make it: the access code first, then (for a DOS
// name) its directory, then the file itself. A host path names no directory
// of the disk's: a missing one is not found, whatever its directory.
uint16_t OpenOnDisk(DosCall call, const std::string& key, bool dosName, DosHandle& handle) {
    handle = NoHandle;
    const uint8_t access = call.accessCode & AccessBits;
    if (access > AccessReadWrite) {
        call.result = DosInvalidAccessCode;
    } else if (dosName && !fakedos::DirectoryKnown(key)) {
        call.result = DosPathNotFound;
    } else if (fakedos::IsDirectory(key)) {
        call.result = DosAccessDenied;
    } else if (fakedos::Disk.count(key) == 0) {
        call.result = DosFileNotFound;
    } else if (access != AccessRead && fakedos::Disk[key].readOnly) {
        call.result = DosAccessDenied;
    } else if (fakedos::Disk[key].stream) {
        call.result = DosAccessDenied;  // as the hosts refuse a FIFO
    } else if ((handle = fakedos::FreeHandle()) == NoHandle) {
        call.result = DosTooManyOpenFiles;
    } else {
        fakedos::Open[handle] = fakedos::OpenFile{key, 0, access != AccessWrite, access != AccessRead};
    }
    call.handle = handle;
    fakedos::Recorded.push_back(call);
    return call.result;
}

}  // namespace

uint16_t OpenHandle(const char* name, uint8_t accessCode, DosHandle& handle) {
    fakedos::CheckBreak();
    DosCall call = fakedos::NewCall(CallKind::Open, name);
    call.accessCode = accessCode;
    return OpenOnDisk(call, fakedos::KeyOf(name), true, handle);
}

uint16_t OpenHostFile(const char* hostPath, uint8_t accessCode, DosHandle& handle) {
    fakedos::CheckBreak();
    DosCall call = fakedos::NewCall(CallKind::OpenHost, hostPath);
    call.accessCode = accessCode;
    return OpenOnDisk(call, fakedos::KeyOf(hostPath), false, handle);
}

// The in-memory disk has no links: a board's file opens as any host file,
// and no link is ever refused.
uint16_t OpenBoardFile(const char* hostPath, uint8_t accessCode, DosHandle& handle) {
    return OpenHostFile(hostPath, accessCode, handle);
}

LinkRefusal LastLinkRefusal() { return {}; }

// A file's identity on the in-memory disk is its name.
uint16_t IdentifyHandle(DosHandle handle, FileIdentity& identity) {
    identity = FileIdentity{};
    const auto open = fakedos::Open.find(handle);
    if (open == fakedos::Open.end()) return DosInvalidHandle;
    identity.file = std::hash<std::string>{}(open->second.key);
    const auto file = fakedos::Disk.find(open->second.key);
    if (file != fakedos::Disk.end()) identity.volume = file->second.generation;
    return DosOk;
}

FileKind KindOfHostPath(const char* hostPath) {
    const std::string key = fakedos::KeyOf(hostPath);
    if (fakedos::IsDirectory(key)) return FileKind::Directory;
    const auto file = fakedos::Disk.find(key);
    if (file == fakedos::Disk.end()) return FileKind::Missing;
    return file->second.kind;
}

uint16_t DescribeHostPath(const char* hostPath, FileIdentity& identity, FileKind& kind) {
    fakedos::CheckBreak();
    const std::string key = fakedos::KeyOf(hostPath);
    identity = FileIdentity{0, std::hash<std::string>{}(key)};
    kind = KindOfHostPath(hostPath);
    if (fakedos::Disk.count(key) != 0 || fakedos::IsDirectory(key)) return DosOk;
    identity = FileIdentity{};
    return DosFileNotFound;
}

namespace {

// A stream open: a file or a stream of the disk, read from its start.
uint16_t OpenStream(const std::string& key, const char* name, DosHandle& handle) {
    fakedos::CheckBreak();
    DosCall call = fakedos::NewCall(CallKind::OpenHost, name);
    handle = NoHandle;
    if (fakedos::IsDirectory(key)) {
        call.result = DosAccessDenied;
    } else if (fakedos::Disk.count(key) == 0) {
        call.result = DosFileNotFound;
    } else if ((handle = fakedos::FreeHandle()) == NoHandle) {
        call.result = DosTooManyOpenFiles;
    } else {
        fakedos::Open[handle] = fakedos::OpenFile{key, 0, true, false};
    }
    call.handle = handle;
    fakedos::Recorded.push_back(call);
    return call.result;
}

}  // namespace

uint16_t OpenHostStream(const char* hostPath, DosHandle& handle) {
    return OpenStream(fakedos::KeyOf(hostPath), hostPath, handle);
}

uint16_t OpenStandardInputStream(DosHandle& handle) {
    fakedos::Disk[fakedos::StandardInputKey].stream = true;  // an empty one when none was set
    return OpenStream(fakedos::StandardInputKey, "", handle);
}

uint16_t OpenSpoolFile(DosHandle& handle) {
    fakedos::CheckBreak();
    handle = fakedos::FreeHandle();
    if (handle == NoHandle) return DosTooManyOpenFiles;
    const std::string key = "<SPOOL " + std::to_string(++fakedos::SpoolsMade) + ">";
    fakedos::Disk[key].removeAtClose = true;
    fakedos::Open[handle] = fakedos::OpenFile{key, 0};
    return DosOk;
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
    return fakedos::Disk.count(key) != 0 ? DosPathNotFound : DosFileNotFound;
}

uint16_t DosNameInHostDirectory(std::string_view hostDirectory, const char* dosName, std::string& hostPath) {
    hostPath.clear();
    if (dosName[0] == '\0') return DosFileNotFound;
    hostPath = HostPathIn(hostDirectory, dosName);
    return DosOk;
}

uint16_t CreateHandle(const char* name, DosHandle& handle) {
    fakedos::CheckBreak();
    DosCall call = fakedos::NewCall(CallKind::Create, name);
    const std::string key = fakedos::KeyOf(name);
    handle = NoHandle;
    if (!fakedos::DirectoryKnown(key)) {
        call.result = DosPathNotFound;
    } else if (fakedos::IsDirectory(key)) {
        call.result = DosAccessDenied;
    } else if (fakedos::Disk.count(key) != 0 && fakedos::Disk[key].readOnly) {
        call.result = DosAccessDenied;
    } else if ((handle = fakedos::FreeHandle()) == NoHandle) {
        call.result = DosTooManyOpenFiles;
    } else {
        fakedos::Disk[key].bytes.clear();
        fakedos::Disk[key].changed = ++fakedos::ChangeClock;
        fakedos::Open[handle] = fakedos::OpenFile{key, 0};
    }
    call.handle = handle;
    fakedos::Recorded.push_back(call);
    return call.result;
}

uint16_t CloseHandle(DosHandle handle) {
    fakedos::CheckBreak();
    DosCall call = fakedos::NewCall(CallKind::Close);
    call.handle = handle;
    const auto open = fakedos::Open.find(handle);
    if (open == fakedos::Open.end()) {
        call.result = DosInvalidHandle;
    } else {
        fakedos::FakeFile& file = fakedos::Disk[open->second.key];
        if (file.stream) file.bytes.clear();  // a pipe gives its bytes once
        if (file.removeAtClose) fakedos::Disk.erase(open->second.key);
        fakedos::Open.erase(open);
    }
    fakedos::Recorded.push_back(call);
    return call.result;
}

uint16_t ReadHandle(DosHandle handle, void* buffer, uint16_t count, uint16_t& bytesRead) {
    fakedos::CheckBreak();
    DosCall call = fakedos::NewCall(CallKind::Read);
    call.handle = handle;
    call.count = count;
    bytesRead = 0;
    auto open = fakedos::Open.find(handle);
    if (open == fakedos::Open.end()) {
        call.result = DosInvalidHandle;
    } else if (!open->second.canRead) {
        call.result = DosAccessDenied;
    } else {
        fakedos::FakeFile& file = fakedos::Disk[open->second.key];
        if (file.readFailure != 0 && file.okReadsLeft-- <= 0) {
            call.result = file.readFailure;
        } else {
            const size_t position = open->second.position;
            const size_t size = file.removeAtClose ? std::min(file.bytes.size(), fakedos::SpoolCut) : file.bytes.size();
            const size_t available = position < size ? size - position : 0;
            bytesRead = static_cast<uint16_t>(std::min<size_t>(count, available));
            std::memcpy(buffer, file.bytes.data() + position, bytesRead);
            open->second.position += bytesRead;
        }
    }
    call.done = bytesRead;
    fakedos::Recorded.push_back(call);
    return call.result;
}

// The fake serves a run as its one read, recorded as such.
uint16_t ReadHandleRun(DosHandle handle, uint16_t block, uint16_t, char*& bytes, uint16_t& bytesRead) {
    return ReadOneBlockRun(handle, block, bytes, bytesRead);
}

uint16_t WriteHandle(DosHandle handle, const void* buffer, uint16_t count, uint16_t& bytesWritten) {
    fakedos::CheckBreak();
    DosCall call = fakedos::NewCall(CallKind::Write);
    call.handle = handle;
    call.count = count;
    bytesWritten = 0;
    auto open = fakedos::Open.find(handle);
    if (open == fakedos::Open.end()) {
        call.result = DosInvalidHandle;
    } else if (!open->second.canWrite) {
        call.result = DosAccessDenied;
    } else if (fakedos::Disk[open->second.key].writeFailure != 0) {
        call.result = fakedos::Disk[open->second.key].writeFailure;
    } else {
        fakedos::FakeFile& file = fakedos::Disk[open->second.key];
        size_t& position = open->second.position;
        file.changed = ++fakedos::ChangeClock;
        if (count == 0) {
            file.bytes.resize(position);
        } else {
            const size_t growth = position + count > file.bytes.size() ? position + count - file.bytes.size() : 0;
            size_t take = count;
            if (growth > fakedos::FreeSpace) take = count - (growth - fakedos::FreeSpace);
            if (file.bytes.size() < position + take) file.bytes.resize(position + take);
            std::memcpy(file.bytes.data() + position, buffer, take);
            position += take;
            if (fakedos::FreeSpace != fakedos::Unlimited) {
                fakedos::FreeSpace -= std::min(fakedos::FreeSpace, growth);
            }
            bytesWritten = static_cast<uint16_t>(take);
        }
        call.bytes.assign(static_cast<const char*>(buffer), bytesWritten);
    }
    call.done = bytesWritten;
    fakedos::Recorded.push_back(call);
    return call.result;
}

uint16_t MoveFilePointer(DosHandle handle, int32_t offset, uint8_t method, int32_t& position) {
    fakedos::CheckBreak();
    DosCall call = fakedos::NewCall(CallKind::Seek);
    call.handle = handle;
    call.offset = offset;
    call.method = method;
    position = 0;
    auto open = fakedos::Open.find(handle);
    if (open == fakedos::Open.end()) {
        call.result = DosInvalidHandle;
    } else {
        const int64_t base = method == SeekFromStart ? 0
                             : method == SeekFromCurrent
                                 ? static_cast<int64_t>(open->second.position)
                                 : static_cast<int64_t>(fakedos::Disk[open->second.key].bytes.size());
        const int64_t target = base + offset;
        fakedos::FakeFile& file = fakedos::Disk[open->second.key];
        if (file.seekFailure != 0 && file.okSeeksLeft-- <= 0) {
            call.result = file.seekFailure;
        } else if (file.stream) {
            call.result = DosInvalidFunction;
        } else if (method > SeekFromEnd || target < 0) {
            call.result = DosInvalidFunction;
        } else if (target > MaxDosPosition) {
            call.result = CriticalSeekError;
        } else {
            open->second.position = static_cast<size_t>(target);
            position = static_cast<int32_t>(target);
        }
    }
    fakedos::Recorded.push_back(call);
    return call.result;
}

uint16_t GetDeviceInformation(DosHandle handle, uint16_t& info) {
    fakedos::CheckBreak();
    info = 0;
    const auto open = fakedos::Open.find(handle);
    if (open == fakedos::Open.end()) return DosInvalidHandle;
    if (fakedos::Disk[open->second.key].kind != FileKind::Regular) info = DeviceInfoIsDevice;
    return DosOk;
}

uint16_t LockRegion(DosHandle handle, uint8_t operation, uint32_t, uint32_t) {
    fakedos::CheckBreak();
    DosCall call = fakedos::NewCall(CallKind::Lock);
    call.handle = handle;
    if (fakedos::Open.count(handle) == 0) {
        call.result = DosInvalidHandle;
    } else if (operation != fakedos::LockOperation && operation != fakedos::UnlockOperation) {
        call.result = DosInvalidFunction;
    }
    fakedos::Recorded.push_back(call);
    return call.result;
}

DosDate GetDate() { return fakedos::Today; }

void SetBreakHandler(BreakHandler handler) { fakedos::Handler = handler; }

std::string CurrentDirectoryName() { return fakedos::CurrentDirectory; }

void WriteStandardErrorLine(std::string_view line) {
    fakedos::ErrorLines.append(line);
    fakedos::ErrorLines.push_back('\n');
}

void WriteStandardOutput(char c) {
    fakedos::Output.push_back(c);
    if (fakedos::OutputObserver) fakedos::OutputObserver(c);
}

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
    fakedos::CheckBreak();
    check = ReplacementCheck{};
    const std::string key = fakedos::KeyOf(hostPath);
    if (!fakedos::DirectoryKnown(key)) return DosPathNotFound;
    check.stamp = StampOf(key);
    check.writable = fakedos::Disk.count(key) == 0 || !fakedos::Disk[key].readOnly;
    return DosOk;
}

uint16_t BeginReplacement(const char* hostPath, Replacement& replacement, const char* /*modelPath*/) {
    fakedos::CheckBreak();
    if (fakedos::BeginAction) std::exchange(fakedos::BeginAction, nullptr)();
    replacement = Replacement{};
    const std::string key = fakedos::KeyOf(hostPath);
    if (!fakedos::DirectoryKnown(key)) return DosPathNotFound;
    if (fakedos::Disk.count(key) != 0 && fakedos::Disk[key].readOnly) return DosAccessDenied;
    const FileKind kind = StampOf(key).kind;
    if (kind != FileKind::Missing && kind != FileKind::Regular) return DosAccessDenied;
    replacement.host = fakedos::NextReplacement++;
    replacement.targetPath = key;
    fakedos::Replacements[replacement.host] = {key, std::string()};
    return DosOk;
}

uint16_t WriteReplacement(Replacement& replacement, const void* bytes, uint32_t count, uint32_t& written) {
    if (fakedos::BreakAtReplacementWrite >= 0 && fakedos::BreakAtReplacementWrite-- == 0) fakedos::BreakFlag = true;
    fakedos::CheckBreak();
    auto& [key, newBytes] = fakedos::Replacements.at(replacement.host);
    written = 0;
    if (fakedos::Disk.count(key) != 0 && fakedos::Disk[key].writeFailure != 0) return fakedos::Disk[key].writeFailure;
    written = static_cast<uint32_t>(std::min<size_t>(count, fakedos::FreeSpace));
    if (fakedos::FreeSpace != fakedos::Unlimited) fakedos::FreeSpace -= written;
    newBytes.append(static_cast<const char*>(bytes), written);
    return DosOk;
}

uint16_t CommitReplacement(Replacement& replacement) {
    fakedos::CheckBreak();
    if (fakedos::CommitAction) std::exchange(fakedos::CommitAction, nullptr)();
    auto found = fakedos::Replacements.find(replacement.host);
    const auto target = fakedos::Disk.find(found->second.first);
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
    fakedos::Disk[found->second.first].bytes = std::move(found->second.second);
    fakedos::Disk[found->second.first].changed = ++fakedos::ChangeClock;
    fakedos::Replacements.erase(found);
    replacement.host = -1;
    return DosOk;
}

void AbandonReplacement(Replacement& replacement) {
    fakedos::Replacements.erase(replacement.host);
    replacement.host = -1;
}

}  // namespace platform
