// The native disk in memory (platform/native_disk.h), under the production
// DOS rules: DOS names and host paths both name the disk's files; a DOS name
// needs its directory, a host path is found whatever its directory. The
// faults that a test sets on a file's reads and writes and the disk's free
// space (fake_dos.h) strike here, as the host's would; a seek's fault, which
// counts DOS seeks, strikes in the fake's MoveFilePointer.
#include "support/memory_disk.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_errors.h"
#include "platform/native_disk.h"

namespace fakedos {

std::map<std::string, FakeFile> Disk;
std::vector<std::string> Directories;
size_t FreeSpace = Unlimited;
size_t SpoolCut = Unlimited;
int SpoolsMade = 0;
uint64_t ChangeClock = 0;
const std::string StandardInputKey = "<STANDARD INPUT>";

namespace {

// A file the disk has open, under its number (NativeFile::host).
struct OpenFile {
    std::string key;
    size_t position = 0;
    bool givesOnce = false;  ///< a pipe read as a stream: empty after its close
};
std::map<intptr_t, OpenFile> OpenFiles;
intptr_t NextOpen = 1;

platform::native::NativeFile Opened(const std::string& key, bool stream) {
    const FakeFile& file = Disk[key];
    OpenFiles[NextOpen] = OpenFile{key, 0, stream && file.stream};
    return {NextOpen++, file.kind};
}

OpenFile& OpenOf(const platform::native::NativeFile& file) { return OpenFiles.at(file.host); }
FakeFile& FileOf(const platform::native::NativeFile& file) { return Disk[OpenOf(file).key]; }

// A pipe has no position at all.
uint16_t SeekRefusal(const FakeFile& file) { return file.stream ? platform::DosInvalidFunction : platform::DosOk; }

}  // namespace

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

void MarkChanged(FakeFile& file) { file.changed = ++ChangeClock; }

std::string SpoolKey(int number) { return "<SPOOL " + std::to_string(number) + ">"; }

size_t OpenFileCount() { return OpenFiles.size(); }

void EmptyDisk() {
    Disk.clear();
    Directories.clear();
    OpenFiles.clear();
    FreeSpace = Unlimited;
    SpoolCut = Unlimited;
    ChangeClock = 0;
}

}  // namespace fakedos

namespace platform::native {

using fakedos::Disk;
using fakedos::FakeFile;

uint16_t CheckReadOnly(const OpenRequest& request, bool& readOnly) {
    const std::string key = fakedos::KeyOf(request.name);
    readOnly = false;
    if (request.place == Place::DosName && !fakedos::DirectoryKnown(key)) return DosPathNotFound;
    const auto found = Disk.find(key);
    readOnly = found != Disk.end() && found->second.readOnly;
    return DosOk;
}

uint16_t Open(const OpenRequest& request, NativeFile& file) {
    const std::string key = fakedos::KeyOf(request.name);
    if (request.place == Place::DosName && !fakedos::DirectoryKnown(key)) return DosPathNotFound;
    if (fakedos::IsDirectory(key)) return DosAccessDenied;
    if (request.create) {
        Disk[key].bytes.clear();
        fakedos::MarkChanged(Disk[key]);
    } else if (Disk.count(key) == 0) {
        return DosFileNotFound;
    }
    file = fakedos::Opened(key, false);
    return DosOk;
}

uint16_t OpenStream(const char* hostPath, NativeFile& file) {
    const std::string key = fakedos::KeyOf(hostPath);
    if (fakedos::IsDirectory(key)) return DosAccessDenied;
    if (Disk.count(key) == 0) return DosFileNotFound;
    file = fakedos::Opened(key, true);
    return DosOk;
}

uint16_t OpenStandardInput(NativeFile& file) {
    Disk[fakedos::StandardInputKey].stream = true;  // an empty one when none was set
    file = fakedos::Opened(fakedos::StandardInputKey, true);
    return DosOk;
}

uint16_t OpenSpool(NativeFile& file) {
    const std::string key = fakedos::SpoolKey(++fakedos::SpoolsMade);
    Disk[key].removeAtClose = true;
    file = fakedos::Opened(key, false);
    return DosOk;
}

uint16_t Close(const NativeFile& file) {
    const auto open = fakedos::OpenFiles.find(file.host);
    FakeFile& closed = Disk[open->second.key];
    if (open->second.givesOnce) closed.bytes.clear();
    if (closed.removeAtClose) Disk.erase(open->second.key);
    fakedos::OpenFiles.erase(open);
    return DosOk;
}

uint16_t Read(const NativeFile& file, void* buffer, uint16_t count, uint16_t& bytesRead) {
    FakeFile& read = fakedos::FileOf(file);
    if (read.readFailure != 0 && read.okReadsLeft-- <= 0) return read.readFailure;
    size_t& position = fakedos::OpenOf(file).position;
    const size_t size = read.removeAtClose ? std::min(read.bytes.size(), fakedos::SpoolCut) : read.bytes.size();
    const size_t available = position < size ? size - position : 0;
    bytesRead = static_cast<uint16_t>(std::min<size_t>(count, available));
    std::memcpy(buffer, read.bytes.data() + position, bytesRead);
    position += bytesRead;
    return DosOk;
}

// The disk serves a run as one read.
bool ReadRun(const NativeFile&, uint16_t, uint16_t, char*&, uint16_t&, uint16_t&) { return false; }

uint16_t Write(const NativeFile& file, const void* buffer, uint16_t count, uint16_t& bytesWritten) {
    FakeFile& written = fakedos::FileOf(file);
    if (written.writeFailure != 0) return written.writeFailure;
    size_t& position = fakedos::OpenOf(file).position;
    fakedos::MarkChanged(written);
    const size_t growth = position + count > written.bytes.size() ? position + count - written.bytes.size() : 0;
    size_t take = count;
    if (growth > fakedos::FreeSpace) take = count - (growth - fakedos::FreeSpace);
    if (written.bytes.size() < position + take) written.bytes.resize(position + take);
    std::memcpy(written.bytes.data() + position, buffer, take);
    position += take;
    if (fakedos::FreeSpace != fakedos::Unlimited) fakedos::FreeSpace -= std::min(fakedos::FreeSpace, growth);
    bytesWritten = static_cast<uint16_t>(take);
    return DosOk;
}

uint16_t CutAtPosition(const NativeFile& file) {
    FakeFile& cut = fakedos::FileOf(file);
    if (cut.writeFailure != 0) return cut.writeFailure;
    cut.bytes.resize(fakedos::OpenOf(file).position);
    fakedos::MarkChanged(cut);
    return DosOk;
}

uint16_t Position(const NativeFile& file, int64_t& position) {
    if (const uint16_t code = fakedos::SeekRefusal(fakedos::FileOf(file))) return code;
    position = static_cast<int64_t>(fakedos::OpenOf(file).position);
    return DosOk;
}

uint16_t Size(const NativeFile& file, int64_t& size) {
    const FakeFile& sized = fakedos::FileOf(file);
    if (const uint16_t code = fakedos::SeekRefusal(sized)) return code;
    size = static_cast<int64_t>(sized.bytes.size());
    return DosOk;
}

uint16_t MoveTo(const NativeFile& file, int64_t position) {
    if (const uint16_t code = fakedos::SeekRefusal(fakedos::FileOf(file))) return code;
    fakedos::OpenOf(file).position = static_cast<size_t>(position);
    return DosOk;
}

// The disk keeps no locks: every range is free.
uint16_t Lock(const NativeFile&, bool, uint32_t, uint32_t) { return DosOk; }

// A file's identity on the disk is its name and which file stands there.
uint16_t Identify(const NativeFile& file, FileIdentity& identity) {
    const std::string& key = fakedos::OpenOf(file).key;
    identity.file = std::hash<std::string>{}(key);
    const auto found = Disk.find(key);
    if (found != Disk.end()) identity.volume = found->second.generation;
    return DosOk;
}

}  // namespace platform::native
