// The contract suite's disk on the real host: a fresh directory per test.
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <optional>

#include "support/dos_disk.h"
#include "support/host_directory.h"

namespace dosdisk {
namespace {

// Optional, so that the directory's life runs from Fresh to Discard and not for the whole program.
std::optional<hosttest::FreshDirectory> Directory;

std::filesystem::path HostPath(std::string name) {
    // On POSIX a backslash is an ordinary character in a name, so "A\B" would be one file and not
    // B in directory A.
    std::replace(name.begin(), name.end(), '\\', '/');
    return std::filesystem::path(name);
}

}  // namespace

// emplace destroys a directory still held before it makes the new one.
void Fresh() { Directory.emplace(); }
void Discard() { Directory.reset(); }

void PutFile(const std::string& name, const std::string& bytes) { hosttest::WriteHostFile(HostPath(name), bytes); }
void MakeDirectory(const std::string& name) { std::filesystem::create_directory(HostPath(name)); }
bool FileExists(const std::string& name) { return std::filesystem::is_regular_file(HostPath(name)); }
std::string FileBytes(const std::string& name) { return hosttest::HostFileBytes(HostPath(name)); }

void SetReadOnly(const std::string& name) {
    namespace fs = std::filesystem;
    // Only the three write bits are removed; the read and execute bits stay as they were.
    fs::permissions(HostPath(name), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

#ifdef _WIN32
bool MakeFifo(const std::string&) { return false; }
std::string DeviceName() { return "NUL"; }
bool EnforcesSharing() { return true; }
#else
// False also when mkfifo fails for another reason, such as a name already taken.
bool MakeFifo(const std::string& name) { return mkfifo(HostPath(name).c_str(), 0600) == 0; }
std::string DeviceName() { return "/dev/zero"; }
bool EnforcesSharing() { return false; }
#endif

}  // namespace dosdisk
