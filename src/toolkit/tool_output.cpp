/*
 * Turns the final state of the output stream into an exit code, with the host's reason for a
 * failure when the flush leaves one in errno.
 */
#include "toolkit/tool_output.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "toolkit/dos_error_text.h"
#include "toolkit/tool_messages.h"

namespace toolkit {
namespace {

constexpr std::string_view CannotWrite = "cannot write";
constexpr std::string_view UnknownWriteError = "write error";

}  // namespace

int FinishOutput(std::string_view program, std::ostream& out, std::ostream& err, int exitCode, int failedCode) {
    // Cleared so that an older error is not reported as this one.
    errno = 0;
    out.flush();
    if (out.good()) return exitCode;
    // Kept at once, since building the message could change errno.
    const int hostError = errno;
    const std::string why =
        hostError != 0 ? HostErrorText(std::error_code(hostError, std::generic_category()), HostDirection::Writing)
                       : std::string(UnknownWriteError);
    err << ErrorLine(program, StandardOutputName, std::string(CannotWrite) + " (" + why + ")") << '\n' << std::flush;
    return std::max(exitCode, failedCode);
}

}  // namespace toolkit
