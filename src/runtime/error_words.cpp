/*
 * Turns a DOS or run-time error number into a short English phrase by scanning one constant table,
 * which is built at compile time and never changes, so lookups need no set-up or order.
 */
#include "runtime/error_words.h"

#include <array>

#include "platform/dos_errors.h"
#include "runtime/io_result.h"

namespace runtime {
namespace {

// The table's length is written out as 28, so a new row needs that number raised: too many rows
// fail to compile, while too few leave rows of code 0 with empty words.
struct WordsRow {
    uint16_t code;
    // Views a string literal, so the words handed out stay valid for the whole run.
    std::string_view words;
};

// Every number a host's DOS services or the runtime can give.
constexpr std::array<WordsRow, 28> WordsTable = {{
    {platform::DosInvalidFunction, "invalid function"},
    {platform::DosFileNotFound, "file not found"},
    {platform::DosPathNotFound, "path not found"},
    {platform::DosTooManyOpenFiles, "too many open files"},
    {platform::DosAccessDenied, "access denied"},
    {platform::DosInvalidHandle, "invalid handle"},
    {platform::DosInvalidAccessCode, "invalid access code"},
    {platform::DosSharingViolation, "sharing violation"},
    {platform::DosLockViolation, "lock violation"},
    {IoDiskRead, "the file ends in the middle of a record"},
    {IoDiskWrite, "disk full"},
    {IoFileNotAssigned, "file not assigned"},
    {IoFileNotOpen, "file not open"},
    {IoNotOpenForInput, "file not open for input"},
    {IoNotOpenForOutput, "file not open for output"},
    {platform::CriticalWriteProtected, "write-protected"},
    {platform::CriticalUnknownUnit, "unknown unit"},
    {platform::CriticalDriveNotReady, "drive not ready"},
    {platform::CriticalUnknownCommand, "unknown command"},
    {platform::CriticalDataError, "data error"},
    {platform::CriticalBadRequestLength, "bad request length"},
    {platform::CriticalSeekError, "seek error"},
    {platform::CriticalUnknownMedia, "unknown media type"},
    {platform::CriticalSectorNotFound, "sector not found"},
    {platform::CriticalOutOfPaper, "printer out of paper"},
    {platform::CriticalWriteFault, "write fault"},
    {platform::CriticalReadFault, "read fault"},
    {platform::CriticalGeneralFailure, "general failure"},
}};

}  // namespace

std::string_view ErrorWords(uint16_t code) {
    for (const WordsRow& row : WordsTable) {
        // The first match wins, so a second row with the same code would never be reached;
        // DosLockViolation passes eight rows and stops at the ninth, "lock violation".
        if (row.code == code) return row.words;
    }
    // An unlisted code gives an empty view whose data() is null, so callers test empty() before
    // using it.
    return {};
}

}  // namespace runtime
