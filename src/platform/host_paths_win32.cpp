// Host path texts on Windows: "\" and "/" both separate, a path is absolute
// from a separator or a drive ("C:"), and a join takes "\".
#include "platform/host_files.h"
#include "platform/one_line_text.h"

namespace platform {
namespace {

constexpr char Separator = '\\';
constexpr std::string_view Separators = "\\/";

bool IsSeparator(char c) { return Separators.find(c) != std::string_view::npos; }

// The length of a drive prefix ("C:"), or 0.
size_t DriveLength(std::string_view path) { return path.size() >= 2 && path[1] == ':' ? 2 : 0; }

}  // namespace

std::string HostDirectoryOf(std::string_view hostPath) {
    const size_t drive = DriveLength(hostPath);
    const size_t slash = hostPath.find_last_of(Separators);
    if (slash == std::string_view::npos || slash < drive) return std::string(hostPath.substr(0, drive));
    size_t end = slash;
    while (end > drive && IsSeparator(hostPath[end - 1])) --end;
    // The root keeps its separator: "C:\" and "\".
    if (end == drive) ++end;
    return std::string(hostPath.substr(0, end));
}

std::string_view SystemCalendarDirectory() { return ""; }

std::string HostPathIn(std::string_view directory, std::string_view name) {
    if (directory.empty() || DriveLength(name) > 0 || (!name.empty() && IsSeparator(name[0]))) {
        return std::string(name);
    }
    std::string path(directory);
    if (!IsSeparator(path.back()) && path.back() != ':') path += Separator;
    return path + std::string(name);
}

std::string EscapedHostNameForOneLine(std::string_view hostName) { return EscapedDosNameForOneLine(hostName); }

}  // namespace platform
