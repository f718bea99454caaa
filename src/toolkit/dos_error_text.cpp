#include "toolkit/dos_error_text.h"

#include <string_view>

#include "platform/dos_errors.h"
#include "runtime/io_result.h"

namespace toolkit {
namespace {

std::string_view DosErrorName(uint16_t code) {
    switch (code) {
        case platform::DosFileNotFound: return "file not found";
        case platform::DosPathNotFound: return "path not found";
        case platform::DosTooManyOpenFiles: return "too many open files";
        case platform::DosAccessDenied: return "access denied";
        case platform::DosSharingViolation: return "sharing violation";
        case runtime::IoDiskWrite: return "disk full";
        case platform::CriticalWriteProtected: return "write-protected";
        case platform::CriticalDriveNotReady: return "drive not ready";
        case platform::CriticalSeekError: return "seek error";
        case platform::CriticalWriteFault: return "write fault";
        case platform::CriticalReadFault: return "read fault";
        case platform::CriticalGeneralFailure: return "general failure";
        default: return {};
    }
}

}  // namespace

std::string DosErrorText(uint16_t error) {
    std::string text = "DOS error " + std::to_string(error);
    const std::string_view what = DosErrorName(error);
    if (!what.empty()) text += ": " + std::string(what);
    return text;
}

}  // namespace toolkit
