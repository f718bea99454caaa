/*
 * Reads a month file line by line through a raw reader and keeps the first failure in the reader's
 * error. OpenMonthFile comes first, NextMonthLine runs until it gives false, and FinishMonthFile
 * then reads the tail and closes. CloseMonthFile alone ends a reading early.
 */
#include "toolkit/month_reader.h"

#include "runtime/io_result.h"
#include "sharedfile/shared_driver.h"

namespace toolkit {
namespace {

uint16_t OpenForInput(runtime::TextFileRecord& file, std::string_view dosName) {
    file = runtime::TextFileRecord{};
    sharedfile::AssignShared(file, dosName);
    runtime::ResetText(file);
    return runtime::IoResult();
}

void CloseQuietly(runtime::TextFileRecord& file) {
    // Only a record in input mode is closed, and the result is dropped so that it cannot turn up
    // in a later check.
    if (file.StreamMode == runtime::StreamInput) runtime::CloseText(file);
    runtime::DiscardIoResult();
}

}  // namespace

uint16_t OpenMonthFile(MonthFileReader& reader, std::string_view dosName) {
    reader.error = 0;
    reader.lineNumber = 0;
    reader.line = {};
    reader.rawLine = RawLine{};
    if ((reader.error = OpenForInput(reader.file, dosName)) != 0) return reader.error;
    StartRawReader(reader.rawReader, reader.file);
    return 0;
}

bool NextMonthLine(MonthFileReader& reader) {
    if (reader.error != 0) return false;
    if (!NextRawLine(reader.rawReader, reader.rawLine, reader.line)) {
        // Zero here means that the text ended; any other code is the read failure.
        reader.error = reader.rawReader.error;
        return false;
    }
    ++reader.lineNumber;
    return true;
}

RawTail FinishMonthFile(MonthFileReader& reader) {
    RawTail tail;
    // After a failure the tail is not read and keeps its defaults.
    if (reader.error == 0) {
        tail = ReadRawTail(reader.rawReader);
        reader.error = reader.rawReader.error;
    }
    CloseMonthFile(reader);
    return tail;
}

void CloseMonthFile(MonthFileReader& reader) { CloseQuietly(reader.file); }

}  // namespace toolkit
