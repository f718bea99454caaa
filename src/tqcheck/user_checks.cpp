/*
 * Reads the user file record by record, counting whole records and noting each birth date that
 * cannot give a valid key. It works through the runtime's file calls, which leave their outcome in
 * IoResult, so that is fetched after a call before its effect is relied on. The report separates a
 * file that could not be opened or read (`error`) from one that stops inside a record
 * (`endsInRecord`).
 */
#include "tqcheck/user_checks.h"

#include <string>

#include "core/capped_text.h"
#include "platform/dos_errors.h"
#include "runtime/io_result.h"
#include "runtime/record_file.h"
#include "sharedfile/access_mode.h"
#include "sharedfile/dos_calls.h"
#include "sources/event_line.h"
#include "sources/user_file.h"
#include "toolkit/dos_error_text.h"

namespace tqcheck {
namespace {

// The record's key as TQTODAY forms it: characters 1-2 and 4-5 of the date.
bool BirthDateCanMatch(std::string_view birthDate) {
    // The third character is skipped whatever it is: "07/04/61" gives "0704". KeyDate's month and
    // day are not needed, only whether it accepts the key.
    const std::string key = std::string(core::Piece(birthDate, 1, 2)) + std::string(core::Piece(birthDate, 4, 2));
    uint16_t month = 0;
    uint16_t day = 0;
    return sources::KeyDate(key, month, day);
}

}  // namespace

UserFileReport CheckUserFile(std::string_view dosName) {
    UserFileReport report;
    runtime::RecordFile file;
    runtime::AssignRecordFile(file, dosName, sources::UserRecordSize);
    // The mode is set for this one open and put back straight after, before the result is looked
    // at, so a failed open leaves the default in place too.
    sharedfile::SetAccessMode(sharedfile::ReadDenyNone);
    runtime::ResetRecordFile(file);
    sharedfile::SetAccessMode(sharedfile::DefaultAccess);
    report.error = runtime::IoResult();
    // An open can succeed on something that is no file, such as a device. It is closed and turned
    // into an error, so that the kind is looked up below and the caller can name it.
    if (report.error == 0 && !sharedfile::DosHandleIsFile(file.handle)) {
        runtime::CloseRecordFile(file);
        runtime::DiscardIoResult();
        report.error = platform::DosAccessDenied;
    }
    if (report.error != 0) {
        report.kind = toolkit::KindAtDosName(dosName);
        return report;
    }

    sources::UserRecord record;
    while (true) {
        const bool ended = runtime::EndOfRecordFile(file);
        if ((report.error = runtime::IoResult()) != 0 || ended) break;
        runtime::ReadRecord(file, &record);
        const uint16_t read = runtime::IoResult();
        // A record cut short is a finding about the file, not a failure to read it: `error` stays
        // 0, so the caller still prints the findings and the count.
        if (read == runtime::IoDiskRead) {
            report.endsInRecord = true;
            break;
        }
        if ((report.error = read) != 0) break;
        // Counted before the birth date is checked, so that findings number records from 1.
        ++report.records;
        const std::string_view birthDate = sources::RecordField(record, sources::BirthDateOffset);
        if (!BirthDateCanMatch(birthDate)) {
            report.findings.push_back(Finding{report.records, message::BirthDateNeverMatches(birthDate)});
        }
    }
    runtime::CloseRecordFile(file);
    runtime::DiscardIoResult();  // the file was only read
    return report;
}

}  // namespace tqcheck
