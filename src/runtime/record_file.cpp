/*
 * Reads a file of fixed-size records straight from a DOS handle, one read per record. A file is
 * assigned, reset, read until the end test answers true, then closed; the open flag decides
 * whether the handle may be used. Failures become the pending I/O result, which stops further
 * reads and makes the end test true, so a read loop ends.
 */
#include "runtime/record_file.h"

#include "platform/dos_errors.h"
#include "runtime/dos_name.h"
#include "runtime/io_result.h"
#include "runtime/open_mode.h"

namespace runtime {

void AssignRecordFile(RecordFile& file, std::string_view name, uint16_t recordSize) {
    file.handle = platform::NoHandle;
    file.open = false;
    file.recordSize = recordSize;
    CopyZeroTerminated(name, file.name, sizeof file.name);
}

void ResetRecordFile(RecordFile& file) {
    if (file.open) CloseRecordFile(file);
    if (!FitsDosName(file.name)) {
        SetIoResult(platform::DosPathNotFound);
        return;
    }
    platform::DosHandle handle;
    if (const uint16_t code = platform::OpenHandle(file.name, DosOpenMode, handle)) {
        SetIoResult(code);
        return;
    }
    file.handle = handle;
    file.open = true;
}

void ReadRecord(RecordFile& file, void* record) {
    if (IoPending()) return;
    if (!file.open) {
        SetIoResult(IoFileNotOpen);
        return;
    }
    uint16_t bytesRead;
    if (const uint16_t code = platform::ReadHandle(file.handle, record, file.recordSize, bytesRead)) {
        SetIoResult(code);
    } else if (bytesRead < file.recordSize) {
        // A read of 0 bytes at the end of the file counts as short too, so callers test for the
        // end first.
        SetIoResult(IoDiskRead);
    }
}

// At the end when the file pointer stands at or beyond the file's size; the
// pointer is put back where it stood.
bool EndOfRecordFile(RecordFile& file) {
    if (IoPending()) return true;
    if (!file.open) {
        SetIoResult(IoFileNotOpen);
        return true;
    }
    int32_t position, size, back;
    uint16_t code = platform::MoveFilePointer(file.handle, 0, platform::SeekFromCurrent, position);
    if (code == 0) code = platform::MoveFilePointer(file.handle, 0, platform::SeekFromEnd, size);
    if (code == 0) code = platform::MoveFilePointer(file.handle, position, platform::SeekFromStart, back);
    if (code != 0) {
        SetIoResult(code);
        return true;
    }
    // At position 256 of 300 bytes this is false, though a 128-byte record would then come up
    // short.
    return position >= size;
}

void CloseRecordFile(RecordFile& file) {
    if (!file.open) {
        SetIoResult(IoFileNotOpen);
        return;
    }
    const uint16_t code = platform::CloseHandle(file.handle);
    // Marked closed even when DOS reports an error, so the handle is not used again.
    file.open = false;
    SetIoResult(code);
}

}  // namespace runtime
