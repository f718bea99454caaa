/*
 * Joins a program's name, an optional subject and a message into one string, leaving the line end
 * to the caller.
 */
#include "toolkit/tool_messages.h"

#include "platform/one_line_text.h"

namespace toolkit {
namespace {

// The project's version, from the build (project() in CMakeLists.txt).
constexpr std::string_view ProjectVersion = TQ_PROJECT_VERSION;
constexpr std::string_view ProductName = "TQTODAY";
constexpr std::string_view Separator = ": ";

}  // namespace

std::string ErrorLine(std::string_view program, std::string_view subject, std::string_view what) {
    return std::string(program) + std::string(Separator) + platform::EscapedHostNameForOneLine(subject) +
           std::string(Separator) + std::string(what);
}

// Nothing is escaped here, so a name inside `what` must arrive already escaped; a name passed as
// the subject of the other overload is escaped there.
std::string ErrorLine(std::string_view program, std::string_view what) {
    return std::string(program) + std::string(Separator) + std::string(what);
}

std::string VersionLine(std::string_view program) {
    return std::string(program) + " (" + std::string(ProductName) + ") " + std::string(ProjectVersion);
}

}  // namespace toolkit
