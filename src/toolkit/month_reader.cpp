#include "toolkit/month_reader.h"

#include "platform/dos_errors.h"
#include "platform/host_files.h"
#include "runtime/io_result.h"
#include "sharedfile/dos_calls.h"
#include "sharedfile/shared_driver.h"
#include "toolkit/dos_error_text.h"

namespace toolkit {
namespace {

// Read only; others may read and write.
constexpr uint8_t ReadDenyNoneCode = platform::AccessRead | platform::SharingDenyNone;

uint16_t OpenForInput(runtime::TextFileRecord& file, std::string_view dosName) {
    file = runtime::TextFileRecord{};
    sharedfile::AssignShared(file, dosName);
    runtime::ResetText(file);
    return runtime::IoResult();
}

// How a host path is opened: as the sysop named it, or as a board's file.
using HostOpen = uint16_t (*)(const char*, uint8_t, platform::DosHandle&);

uint16_t OpenHostForInput(runtime::TextFileRecord& file, const std::string& hostPath, HostOpen open) {
    file = runtime::TextFileRecord{};
    platform::DosHandle handle;
    if (const uint16_t code = open(hostPath.c_str(), ReadDenyNoneCode, handle)) return code;
    sharedfile::AssignSharedHandle(file, handle);
    runtime::ResetText(file);
    return runtime::IoResult();
}

void CloseQuietly(runtime::TextFileRecord& file) {
    // Only a record in input mode is closed, and the result is dropped so that it cannot turn up
    // in a later check.
    if (file.StreamMode == runtime::StreamInput) runtime::CloseText(file);
    runtime::DiscardIoResult();
}

// A device opened as a file is closed again: refused as the open refuses
// what is no file.
uint16_t RefuseDevice(runtime::TextFileRecord& file, uint16_t opened) {
    if (opened != 0 || sharedfile::DosHandleIsFile(file.DosHandle)) return opened;
    CloseQuietly(file);
    return platform::DosAccessDenied;
}

// A reader on a record whose open gave `opened`: 0, or the open's code,
// with `kind`, what the host says is there, after a failure.
uint16_t StartReading(MonthFileReader& reader, uint16_t opened, platform::FileKind kind) {
    reader.kind = opened == 0 ? platform::FileKind::Regular : kind;
    reader.error = opened;
    reader.lineNumber = 0;
    reader.line = {};
    reader.facts = runtime::LineFacts{};
    reader.offset = 0;
    reader.wholeLines = reader.nextWhole = 0;
    if (opened == 0) runtime::StartLineReader(reader.lines, reader.file, runtime::LineFactsWanted::All);
    return opened;
}

// The bytes behind the Ctrl-Z that ended the text, as lines the way an
// editor shows them: split at CR and at LF, counted when they hold anything
// but Ctrl-Z. Gives the I/O hook's failure, if one came.
uint16_t CountLinesBehind(runtime::TextFileRecord& file, MonthTail& tail) {
    bool contentInLine = false;
    while (true) {
        if (const uint16_t code = runtime::FillInputBuffer(file)) return code;
        if (file.BufferPos >= file.BufferEnd) break;
        const char c = file.BufferPtr[file.BufferPos++];
        if (c == runtime::CarriageReturn || c == runtime::LineFeed) {
            if (contentInLine) ++tail.linesAfter;
            contentInLine = false;
        } else if (c != runtime::EndOfTextMark) {
            contentInLine = true;
        }
    }
    if (contentInLine) ++tail.linesAfter;
    return 0;
}

}  // namespace

uint16_t OpenMonthFile(MonthFileReader& reader, std::string_view dosName) {
    const uint16_t opened = RefuseDevice(reader.file, OpenForInput(reader.file, dosName));
    return StartReading(reader, opened, opened == 0 ? platform::FileKind::Regular : KindAtDosName(dosName));
}

uint16_t OpenHostMonthFile(MonthFileReader& reader, const std::string& hostPath) {
    const uint16_t opened = RefuseDevice(reader.file, OpenHostForInput(reader.file, hostPath, &platform::OpenHostFile));
    return StartReading(reader, opened,
                        opened == 0 ? platform::FileKind::Regular : platform::KindOfHostPath(hostPath.c_str()));
}

uint16_t OpenBoardMonthFile(MonthFileReader& reader, const std::string& hostPath) {
    const uint16_t opened =
        RefuseDevice(reader.file, OpenHostForInput(reader.file, hostPath, &platform::OpenBoardFile));
    return StartReading(reader, opened,
                        opened == 0 ? platform::FileKind::Regular : platform::KindOfHostPath(hostPath.c_str()));
}

bool NextMonthLine(MonthFileReader& reader) {
    if (reader.error != 0) return false;
    if (reader.nextWhole == reader.wholeLines) {
        reader.nextWhole = 0;
        reader.wholeLines = runtime::TakeWholeLines(reader.lines, reader.whole.data(), reader.whole.size());
    }
    // Most lines lie whole in the fill; the others, and the end, are
    // NextLine's.
    if (reader.nextWhole < reader.wholeLines) {
        const runtime::WholeLine& whole = reader.whole[reader.nextWhole++];
        reader.line = whole.text;
        reader.facts = whole.facts;
        ++reader.lineNumber;
        reader.offset += reader.facts.BytesTaken();
        return true;
    }
    switch (runtime::NextLine(reader.lines, reader.line, reader.facts)) {
        case runtime::LineStep::Line:
            ++reader.lineNumber;
            reader.offset += reader.facts.BytesTaken();
            return true;
        case runtime::LineStep::TextEnded: return false;
        case runtime::LineStep::EndTestFailed:
        case runtime::LineStep::LineReadFailed: reader.error = runtime::IoResult(); return false;
    }
    return false;
}

MonthTail FinishMonthFile(MonthFileReader& reader) {
    MonthTail tail;
    runtime::TextFileRecord& file = reader.file;
    // The reading ended at the end of the file, or at a Ctrl-Z, which is
    // then the buffer's next byte.
    if (reader.error == 0 && file.BufferPos < file.BufferEnd &&
        file.BufferPtr[file.BufferPos] == runtime::EndOfTextMark) {
        tail.ctrlZ = true;
        reader.error = CountLinesBehind(file, tail);
    }
    CloseMonthFile(reader);
    return tail;
}

void CloseMonthFile(MonthFileReader& reader) { CloseQuietly(reader.file); }

}  // namespace toolkit
