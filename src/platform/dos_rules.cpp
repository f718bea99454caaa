// The DOS rules over the native disk; dos_rules.h says which they are.
#include "platform/dos_rules.h"

#include "platform/break_check.h"
#include "platform/dos_errors.h"
#include "platform/handle_table.h"
#include "platform/native_disk.h"

namespace platform::dosrules {
namespace {

using native::NativeFile;
using native::OpenRequest;
using native::Place;

constexpr uint8_t LockOperation = 0;
constexpr uint8_t UnlockOperation = 1;

struct HandleSlot {
    NativeFile file;
    bool open = false;
    // The directions the open allowed; DOS refuses the other one.
    bool canRead = false;
    bool canWrite = false;

    bool InUse() const { return open; }
};
HandleTable<HandleSlot> Handles;

bool HasFreeSlot() { return LowestFreeHandle(Handles) != NoHandle; }

// DOS knows files and character devices only; a stream to read may also be
// a pipe, a FIFO or a socket. Anything else is refused as a directory is: a
// FIFO read could wait for ever on a writer that never writes, and a FIFO or
// block device holds no file's bytes.
bool DosOpens(FileKind kind, bool stream) {
    switch (kind) {
        case FileKind::Regular:
        case FileKind::CharacterDevice: return true;
        case FileKind::Fifo:
        case FileKind::Socket: return stream;
        default: return false;
    }
}

// Puts a file the native disk opened into the lowest free slot, or closes
// it again when DOS would not have opened it. The refusal is the code given
// back; a failure of that close has nothing to add to it.
uint16_t TakeSlot(const NativeFile& file, bool canRead, bool canWrite, bool stream, DosHandle& handle) {
    const DosHandle slot = LowestFreeHandle(Handles);
    if (!DosOpens(file.kind, stream) || slot == NoHandle) {
        native::Close(file);
        return slot == NoHandle ? DosTooManyOpenFiles : DosAccessDenied;
    }
    Handles[slot] = HandleSlot{file, true, canRead, canWrite};
    handle = slot;
    return DosOk;
}

// An open or create by name: a file marked read-only is not written, and a
// create without a free handle empties no file.
uint16_t OpenByName(const OpenRequest& request, DosHandle& handle) {
    if (request.write) {
        bool readOnly = false;
        if (const uint16_t code = native::CheckReadOnly(request, readOnly)) return code;
        if (readOnly) return DosAccessDenied;
    }
    if (!HasFreeSlot()) return DosTooManyOpenFiles;
    NativeFile file;
    if (const uint16_t code = native::Open(request, file)) return code;
    return TakeSlot(file, request.read, request.write, false, handle);
}

// An open of an existing file with an access and sharing code: the code is
// looked at before the name.
uint16_t OpenWithCode(const char* name, Place place, uint8_t accessCode, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    OpenRequest request{name, place, true, false, static_cast<uint8_t>(accessCode & SharingBits)};
    switch (accessCode & AccessBits) {
        case AccessRead: break;
        case AccessWrite:
            request.read = false;
            request.write = true;
            break;
        case AccessReadWrite: request.write = true; break;
        default: return DosInvalidAccessCode;
    }
    return OpenByName(request, handle);
}

// The open of a stream to read once from its start, or of a spool file:
// `open` is the native open, given the file to fill.
template <typename NativeOpen>
uint16_t OpenUnnamed(NativeOpen open, bool stream, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    if (!HasFreeSlot()) return DosTooManyOpenFiles;
    NativeFile file;
    if (const uint16_t code = open(file)) return code;
    return TakeSlot(file, true, !stream, stream, handle);
}

}  // namespace

uint16_t OpenHandle(const char* name, uint8_t accessCode, DosHandle& handle) {
    return OpenWithCode(name, Place::DosName, accessCode, handle);
}

uint16_t CreateHandle(const char* name, DosHandle& handle) {
    CheckBreak();
    handle = NoHandle;
    // Open for reading and writing, in compatibility mode.
    return OpenByName(OpenRequest{name, Place::DosName, true, true, 0, true}, handle);
}

uint16_t OpenHostFile(const char* hostPath, uint8_t accessCode, DosHandle& handle) {
    return OpenWithCode(hostPath, Place::HostPath, accessCode, handle);
}

uint16_t OpenBoardFile(const char* hostPath, uint8_t accessCode, DosHandle& handle) {
    return OpenWithCode(hostPath, Place::BoardPath, accessCode, handle);
}

uint16_t OpenHostStream(const char* hostPath, DosHandle& handle) {
    return OpenUnnamed([hostPath](NativeFile& file) { return native::OpenStream(hostPath, file); }, true, handle);
}

uint16_t OpenStandardInputStream(DosHandle& handle) { return OpenUnnamed(native::OpenStandardInput, true, handle); }

uint16_t OpenSpoolFile(DosHandle& handle) { return OpenUnnamed(native::OpenSpool, false, handle); }

uint16_t CloseHandle(DosHandle handle) {
    CheckBreak();
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    slot->open = false;
    return native::Close(slot->file);
}

uint16_t ReadHandle(DosHandle handle, void* buffer, uint16_t count, uint16_t& bytesRead) {
    CheckBreak();
    bytesRead = 0;
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    if (!slot->canRead) return DosAccessDenied;
    return native::Read(slot->file, buffer, count, bytesRead);
}

uint16_t ReadHandleRun(DosHandle handle, uint16_t block, uint16_t blocks, char*& bytes, uint16_t& bytesRead) {
    CheckBreak();
    bytesRead = 0;
    // A file's run as the host serves it; a device's reads, each what it
    // gives, and every refusal are one read.
    const HandleSlot* slot = OpenSlot(Handles, handle);
    uint16_t code;
    if (slot != nullptr && slot->canRead && slot->file.kind == FileKind::Regular &&
        native::ReadRun(slot->file, block, blocks, bytes, bytesRead, code)) {
        return code;
    }
    return ReadOneBlockRun(handle, block, bytes, bytesRead);
}

uint16_t WriteHandle(DosHandle handle, const void* buffer, uint16_t count, uint16_t& bytesWritten) {
    CheckBreak();
    bytesWritten = 0;
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    if (!slot->canWrite) return DosAccessDenied;
    if (count == 0) {
        // DOS sets the end of the file here; devices have none to set.
        return slot->file.kind == FileKind::Regular ? native::CutAtPosition(slot->file) : DosOk;
    }
    return native::Write(slot->file, buffer, count, bytesWritten);
}

uint16_t MoveFilePointer(DosHandle handle, int32_t offset, uint8_t method, int32_t& position) {
    CheckBreak();
    position = 0;
    HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    int64_t base = 0;
    uint16_t code = DosOk;
    switch (method) {
        case SeekFromStart: break;
        case SeekFromCurrent: code = native::Position(slot->file, base); break;
        case SeekFromEnd: code = native::Size(slot->file, base); break;
        default: return DosInvalidFunction;
    }
    if (code != DosOk) return code;
    // The pointer moves only to where a DOS position can stand.
    const int64_t target = base + offset;
    if (target < 0) return DosInvalidFunction;
    if (target > MaxDosPosition) return CriticalSeekError;
    // Where am I (a move by 0 from the pointer) moves nothing.
    const bool stays = method == SeekFromCurrent && offset == 0;
    if (!stays) {
        if (const uint16_t moved = native::MoveTo(slot->file, target)) return moved;
    }
    position = static_cast<int32_t>(target);
    return DosOk;
}

uint16_t GetDeviceInformation(DosHandle handle, uint16_t& info) {
    CheckBreak();
    info = 0;
    const HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    // NUL, CON, /dev/zero, a pipe: anything but a file is a device.
    if (slot->file.kind != FileKind::Regular) info = DeviceInfoIsDevice;
    return DosOk;
}

uint16_t LockRegion(DosHandle handle, uint8_t operation, uint32_t offset, uint32_t length) {
    CheckBreak();
    const HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    if (operation != LockOperation && operation != UnlockOperation) return DosInvalidFunction;
    return native::Lock(slot->file, operation == LockOperation, offset, length);
}

uint16_t IdentifyHandle(DosHandle handle, FileIdentity& identity) {
    CheckBreak();
    identity = FileIdentity{};
    const HandleSlot* slot = OpenSlot(Handles, handle);
    if (slot == nullptr) return DosInvalidHandle;
    return native::Identify(slot->file, identity);
}

}  // namespace platform::dosrules
