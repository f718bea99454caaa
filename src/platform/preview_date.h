// The preview date: TQTODAY_DATE=YYYY-MM-DD in the environment sets the date
// that the host reports for one run, as DOS's own DATE command would have
// set it for the program. Both hosts' GetDate take it; the program's start
// refuses a value that is no such date, before anything is painted or
// written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_services.h"

namespace platform {

/// The environment variable that holds the preview date.
inline constexpr const char* PreviewDateVariable = "TQTODAY_DATE";

/// The exit code of a run refused for a malformed preview date; no other
/// end of a run gives it.
inline constexpr uint8_t PreviewDateExitCode = 254;

/// The dates DOS can hold.
inline constexpr uint16_t FirstDosYear = 1980;
inline constexpr uint16_t LastDosYear = 2099;

enum class PreviewState {
    Unset,      ///< the variable is not in the environment
    Valid,      ///< it holds a date, which `date` gives
    Malformed,  ///< it holds anything else
};

struct PreviewDate {
    PreviewState state;
    DosDate date;
};

/// Reads "YYYY-MM-DD", exactly, for a date that exists from 1980-01-01 to
/// 2099-12-31, with its day of the week (Sunday 0). False for anything else.
bool ParsePreviewDate(std::string_view text, DosDate& date);

/// The preview date of the environment.
PreviewDate ReadPreviewDate();

/// When the preview date is malformed: one line on standard error, after
/// the program's name as the other error lines begin, naming the variable
/// and its form, with the value as EscapedForOneLine shows it, and the
/// process ends with PreviewDateExitCode. Otherwise it does nothing.
void RefuseMalformedPreviewDate(std::string_view programName);

}  // namespace platform
