/*
 * Walks a DOS name one component at a time, finds each on disk and appends it to the host path
 * built so far. Both public functions share this walk and differ only in its start: an empty base,
 * which leaves the path relative, or a given directory. On an error the path may hold just the
 * part walked, so use it only after DosOk.
 */
#include "platform/host_names_posix.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "platform/cp437.h"
#include "platform/dos_errors.h"
#include "platform/host_files.h"

namespace platform {
namespace {

bool IsDirectorySeparator(char c) { return c == '\\' || c == '/'; }

// Bytes outside a-z pass unchanged, so the UTF-8 bytes of an accented letter must match exactly.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    }
    return true;
}

bool Exists(const std::string& path) {
    // lstat does not follow a link, so a dangling symbolic link counts as present and keeps its
    // name.
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The name of the entry of `directory` that equals `component` regardless of
// case, or `component` itself when none does.
std::string MatchEntry(const std::string& directory, const std::string& component) {
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return component;
    std::string match = component;
    while (const dirent* entry = readdir(dir)) {
        if (EqualIgnoringCase(entry->d_name, component)) {
            match = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return match;
}

// The DOS name resolved below `base` (empty, or a host directory ending in
// "/"); an absolute DOS name starts at the root whatever the base.
uint16_t ResolveBelow(const std::string& base, const char* dosName, std::string& hostPath) {
    const std::string_view name(dosName);
    hostPath.clear();
    if (name.empty()) return DosFileNotFound;
    if (name.size() >= 2 && name[1] == ':') return DosPathNotFound;

    size_t pos = 0;
    hostPath = base;
    if (IsDirectorySeparator(name[0])) {
        hostPath = "/";
        pos = 1;
    }
    while (true) {
        size_t end = pos;
        while (end < name.size() && !IsDirectorySeparator(name[end])) ++end;
        const bool last = end == name.size();
        // An empty component is an error: with A a directory, "A\" gives file not found and "A\\B"
        // path not found.
        if (end == pos) return last ? DosFileNotFound : DosPathNotFound;

        const std::string component = Cp437ToUtf8(name.substr(pos, end - pos));
        const std::string directory = hostPath;
        std::string candidate = hostPath + component;
        // An exact name wins over a match that differs in case, and the directory is searched only
        // when there is none.
        if (component != "." && component != ".." && !Exists(candidate)) {
            candidate = hostPath + MatchEntry(directory, component);
        }
        hostPath = candidate;
        if (last) return DosOk;
        if (!IsDirectory(hostPath)) return DosPathNotFound;
        hostPath += '/';
        pos = end + 1;
    }
}

}  // namespace

uint16_t ResolveDosName(const char* dosName, std::string& hostPath) { return ResolveBelow({}, dosName, hostPath); }

uint16_t DosNameInHostDirectory(std::string_view hostDirectory, const char* dosName, std::string& hostPath) {
    std::string base(hostDirectory);
    // An empty base must stay empty: a "/" added to it would move the name to the root.
    if (!base.empty() && base.back() != '/') base += '/';
    return ResolveBelow(base, dosName, hostPath);
}

}  // namespace platform
