#include "sharedfile/shared_driver.h"

#include <cstring>

#include "platform/dos_errors.h"
#include "runtime/dos_name.h"
#include "runtime/io_result.h"
#include "runtime/open_mode.h"
#include "sharedfile/access_mode.h"
#include "sharedfile/dos_calls.h"

namespace sharedfile {

char ZeroName[ZeroNameSize] = {};

namespace {

constexpr size_t AppendBlockSize = 128;

// The append search's work values: the file position and the block read.
int32_t AppendPosition = 0;
char AppendBlock[AppendBlockSize];

void StageRecordName(const runtime::TextFileRecord& file) {
    size_t length = 0;
    while (length < BoundNameBytes && file.FileName[length] != '\0') ++length;
    ToZeroTerminated(std::string_view(file.FileName, length), ZeroName, ZeroNameSize);
}

}  // namespace

void ToZeroTerminated(std::string_view text, char* buffer, size_t size) {
    runtime::CopyZeroTerminated(text, buffer, size);
}

void AssignShared(runtime::TextFileRecord& file, std::string_view name) {
    file.DosHandle = platform::NoHandle;
    file.StreamMode = runtime::StreamClosed;
    file.BufferSize = runtime::TextBufferSize;
    file.BufferPtr = file.Buffer;
    file.OpenHook = &SharedOpen;
    ToZeroTerminated(name, ZeroName, ZeroNameSize);
    std::memcpy(file.FileName, ZeroName, BoundNameBytes);
}

void AssignSharedHandle(runtime::TextFileRecord& file, platform::DosHandle handle) {
    file.DosHandle = handle;
    file.StreamMode = runtime::StreamClosed;
    file.BufferSize = runtime::TextBufferSize;
    file.BufferPtr = file.Buffer;
    file.OpenHook = &SharedOpenHandle;
    file.FileName[0] = '\0';
}

uint16_t SharedOpenHandle(runtime::TextFileRecord& file) {
    if (file.StreamMode != runtime::StreamInput) return platform::DosInvalidAccessCode;
    file.CloseHook = &SharedClose;
    file.FlushHook = nullptr;  // nothing to do after a read
    file.IoHook = &SharedRead;
    file.BufferPos = 0;
    file.BufferEnd = 0;
    return 0;
}

uint16_t SharedOpen(runtime::TextFileRecord& file) {
    file.BufferPtr = file.Buffer;
    file.CloseHook = &SharedClose;
    // An input record has no flush hook: after a read there is nothing to
    // hand to DOS, and the layer would call it for every line.
    file.FlushHook = file.StreamMode == runtime::StreamInput ? nullptr : &SharedFlush;
    StageRecordName(file);
    // A name with no zero within its bound bytes was longer than a DOS name:
    // refused, so that it never opens a shorter, different path.
    const bool nameFits = runtime::FitsDosName(file.FileName);
    if (!nameFits) {
        file.DosHandle = platform::NoHandle;
        LastDosError = platform::DosPathNotFound;
    } else if (file.StreamMode == runtime::StreamInput) {
        SetAccessMode(ReadDenyNone);
        file.DosHandle = DosOpen(ZeroName, runtime::DosOpenMode);
        file.IoHook = &SharedRead;
    } else if (file.StreamMode == runtime::StreamOutput) {
        file.DosHandle = DosCreate(ZeroName);
        file.IoHook = &SharedWrite;
    } else {
        SetAccessMode(DefaultAccess);
        file.DosHandle = DosOpen(ZeroName, runtime::DosOpenMode);
        if (file.DosHandle != platform::NoHandle) {
            FindAppendPoint(file.DosHandle);
            if (LastDosError != 0) {
                // Without a known end, appending could overwrite the old text.
                DosClose(file.DosHandle);
                file.DosHandle = platform::NoHandle;
            }
        } else {
            file.DosHandle = DosCreate(ZeroName);
        }
        file.StreamMode = runtime::StreamOutput;
        file.IoHook = &SharedWrite;
    }
    file.BufferPos = 0;
    file.BufferEnd = 0;
    const uint16_t result = file.DosHandle == platform::NoHandle ? LastDosError : 0;
    SetAccessMode(DefaultAccess);
    return result;
}

uint16_t SharedRead(runtime::TextFileRecord& file) {
    // The record's reads of a buffer each, made as a run: as many as the
    // host serves at once, the record's buffer then a view of their bytes.
    char* bytes = nullptr;
    const uint16_t count = DosReadRun(file.DosHandle, file.BufferSize, bytes);
    file.BufferPos = 0;
    // A refused read hands on nothing and reports DOS's code, so the reader
    // stops with an error instead of taking it for the end of the file.
    file.BufferEnd = LastDosError == 0 ? count : 0;
    if (LastDosError == 0) file.BufferPtr = bytes;
    return LastDosError;
}

uint16_t SharedWrite(runtime::TextFileRecord& file) {
    const uint16_t count = file.BufferPos;
    const uint16_t written = DosWrite(file.DosHandle, file.BufferPtr, count);
    file.BufferPos = 0;
    file.BufferEnd = 0;
    // A write that DOS refuses or shortens (a full disk) is a failure.
    if (LastDosError != 0) return LastDosError;
    if (written < count) return runtime::IoDiskWrite;
    return 0;
}

uint16_t SharedFlush(runtime::TextFileRecord&) { return 0; }

uint16_t SharedClose(runtime::TextFileRecord& file) {
    DosClose(file.DosHandle);
    file.BufferPtr = file.Buffer;
    file.BufferPos = 0;
    file.BufferEnd = 0;
    SetAccessMode(DefaultAccess);
    return 0;
}

void FindAppendPoint(platform::DosHandle handle) {
    AppendPosition = DosSeek(handle, 0, platform::SeekFromEnd);
    if (AppendPosition < 0) return;  // LastDosError tells the open
    const int32_t lastByte = AppendPosition - 1;
    if (lastByte < 0) return;
    const int32_t blockStart = lastByte / static_cast<int32_t>(AppendBlockSize) * static_cast<int32_t>(AppendBlockSize);
    if (DosSeek(handle, blockStart, platform::SeekFromStart) < 0) return;  // as above
    const uint16_t count = DosRead(handle, AppendBlock, AppendBlockSize);
    if (LastDosError != 0) {
        // The block could not be read: append at the end, cutting nothing.
        DosSeek(handle, AppendPosition, platform::SeekFromStart);
        return;
    }
    AppendPosition = blockStart;
    for (uint16_t i = 0; i < count && AppendBlock[i] != runtime::EndOfTextMark; ++i) ++AppendPosition;
    if (DosSeek(handle, AppendPosition, platform::SeekFromStart) < 0) return;  // as above
    // Cut the file here, so no stale bytes behind the old Ctrl-Z survive.
    DosWrite(handle, AppendBlock, 0);
}

}  // namespace sharedfile
