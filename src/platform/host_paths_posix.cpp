// Host path texts on POSIX: "/" separates, a path from "/" is absolute.
#include "platform/host_files.h"
#include "platform/one_line_text.h"

namespace platform {
namespace {

constexpr char Separator = '/';

}  // namespace

std::string HostDirectoryOf(std::string_view hostPath) {
    const size_t slash = hostPath.rfind(Separator);
    if (slash == std::string_view::npos) return {};
    std::string_view directory = hostPath.substr(0, slash);
    while (directory.ends_with(Separator)) directory.remove_suffix(1);
    // Nothing but slashes stood before the name, so the directory is the root: "/a.cal" gives "/",
    // while "a//b" gives "a".
    return directory.empty() ? std::string(1, Separator) : std::string(directory);
}

std::string_view SystemCalendarDirectory() { return "/usr/share/calendar"; }

std::string HostPathIn(std::string_view directory, std::string_view name) {
    // An empty directory must not reach the join, which would turn "a.cal" into "/a.cal".
    if (directory.empty() || name.starts_with(Separator)) return std::string(name);
    std::string path(directory);
    // "/" already ends in the separator, so "/" and "a.cal" give "/a.cal" with a single slash.
    if (!path.ends_with(Separator)) path += Separator;
    return path + std::string(name);
}

std::string EscapedHostNameForOneLine(std::string_view hostName) { return EscapedForOneLine(hostName); }

}  // namespace platform
