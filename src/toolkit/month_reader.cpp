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
    if (file.StreamMode == runtime::StreamInput) runtime::CloseText(file);
    runtime::DiscardIoResult();
}

}  // namespace

uint16_t OpenMonthFile(MonthFileReader& reader, std::string_view dosName) {
    reader.error = 0;
    reader.lineNumber = 0;
    reader.line.Clear();
    reader.rawLine = RawLine{};
    reader.error = OpenForInput(reader.text, dosName);
    if (reader.error == 0) reader.error = OpenForInput(reader.raw, dosName);
    if (reader.error != 0) {
        CloseMonthFile(reader);
        return reader.error;
    }
    reader.rawReader = RawReader{&reader.raw, 0, 0};
    return 0;
}

bool NextMonthLine(MonthFileReader& reader) {
    if (reader.error != 0) return false;
    const bool ended = runtime::EndOfText(reader.text);
    if ((reader.error = runtime::IoResult()) != 0 || ended) return false;
    runtime::ReadLine(reader.text, reader.line);
    if ((reader.error = runtime::IoResult()) != 0) return false;
    // Both readers follow the same line rules, so the raw one has this line too.
    if (!NextRawLine(reader.rawReader, reader.rawLine)) {
        reader.error = reader.rawReader.error;
        if (reader.error != 0) return false;
        reader.rawLine = RawLine{reader.line.Length(), 0, false};
    }
    ++reader.lineNumber;
    return true;
}

RawTail FinishMonthFile(MonthFileReader& reader) {
    RawTail tail;
    if (reader.error == 0) {
        tail = ReadRawTail(reader.rawReader);
        reader.error = reader.rawReader.error;
    }
    CloseMonthFile(reader);
    return tail;
}

void CloseMonthFile(MonthFileReader& reader) {
    CloseQuietly(reader.text);
    CloseQuietly(reader.raw);
}

}  // namespace toolkit
