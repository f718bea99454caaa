#include "toolkit/month_reader.h"

#include "platform/host_files.h"
#include "runtime/io_result.h"
#include "sharedfile/shared_driver.h"

namespace toolkit {
namespace {

// Read only; others may read and write.
constexpr uint8_t ReadDenyNoneCode = 0x40;

uint16_t OpenForInput(runtime::TextFileRecord& file, std::string_view dosName) {
    file = runtime::TextFileRecord{};
    sharedfile::AssignShared(file, dosName);
    runtime::ResetText(file);
    return runtime::IoResult();
}

uint16_t OpenHostForInput(runtime::TextFileRecord& file, const std::string& hostPath) {
    file = runtime::TextFileRecord{};
    platform::DosHandle handle;
    if (const uint16_t code = platform::OpenHostFile(hostPath.c_str(), ReadDenyNoneCode, handle)) return code;
    sharedfile::AssignSharedHandle(file, handle);
    runtime::ResetText(file);
    return runtime::IoResult();
}

void StartReading(MonthFileReader& reader) {
    reader.error = 0;
    reader.lineNumber = 0;
    reader.line = {};
    reader.rawLine = RawLine{};
}

void CloseQuietly(runtime::TextFileRecord& file) {
    if (file.StreamMode == runtime::StreamInput) runtime::CloseText(file);
    runtime::DiscardIoResult();
}

}  // namespace

uint16_t OpenMonthFile(MonthFileReader& reader, std::string_view dosName) {
    StartReading(reader);
    if ((reader.error = OpenForInput(reader.file, dosName)) != 0) return reader.error;
    StartRawReader(reader.rawReader, reader.file);
    return 0;
}

uint16_t OpenHostMonthFile(MonthFileReader& reader, const std::string& hostPath) {
    StartReading(reader);
    if ((reader.error = OpenHostForInput(reader.file, hostPath)) != 0) return reader.error;
    StartRawReader(reader.rawReader, reader.file);
    return 0;
}

bool NextMonthLine(MonthFileReader& reader) {
    if (reader.error != 0) return false;
    if (!NextRawLine(reader.rawReader, reader.rawLine, reader.line)) {
        reader.error = reader.rawReader.error;
        return false;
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

void CloseMonthFile(MonthFileReader& reader) { CloseQuietly(reader.file); }

}  // namespace toolkit
