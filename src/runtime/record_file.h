// Files of fixed-size records, as the user file is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos_services.h"

namespace runtime {

inline constexpr size_t RecordFileNameSize = 80;

struct RecordFile {
    platform::DosHandle handle = platform::NoHandle;
    bool open = false;
    uint16_t recordSize = 0;
    char name[RecordFileNameSize] = {};
};

/// Binds a closed record file to a name and a record size.
void AssignRecordFile(RecordFile& file, std::string_view name, uint16_t recordSize);

/// Opens the file for reading with the current DosOpenMode (an open file is
/// closed first). A failure becomes the pending I/O result.
void ResetRecordFile(RecordFile& file);

/// Reads the next record. Fewer bytes than a record give 100, a DOS read
/// error its code, as the pending result. Does nothing while one is pending.
void ReadRecord(RecordFile& file, void* record);

/// Whether no byte is left: the byte position against the file's size. A
/// failure becomes the pending result (and the answer is true).
bool EndOfRecordFile(RecordFile& file);

/// Closes the file; 103 when it is not open.
void CloseRecordFile(RecordFile& file);

}  // namespace runtime
