// For tests on the real host, either one: each test runs in a fresh
// directory of its own, made the current one, with a few helpers for host
// files and DOS calls. Every DOS handle is closed afterwards, since the
// handle table lives for the whole test program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "platform/dos_services.h"
#include "support/dos_calls.h"

namespace hosttest {

inline void WriteHostFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string HostFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A new empty directory, the current one while this lives; at its end every
/// DOS handle is closed, the previous directory is current again and the
/// directory is removed with all it holds.
class FreshDirectory {
public:
    FreshDirectory() {
        namespace fs = std::filesystem;
        std::random_device random;
        fs::path dir;
        do {
            dir = fs::temp_directory_path() / ("tq-host-" + std::to_string(random()));
        } while (!fs::create_directory(dir));
        path_ = dir.string();
        previous_ = fs::current_path();
        fs::current_path(path_);
    }

    ~FreshDirectory() {
        namespace fs = std::filesystem;
        for (platform::DosHandle h = platform::FirstFileHandle; h < platform::HandleTableSize; ++h)
            platform::CloseHandle(h);
        fs::current_path(previous_);
        // What a test made unreadable or read-only must be opened again to go.
        for (const auto& entry : fs::recursive_directory_iterator(path_)) {
            const fs::file_status status = entry.symlink_status();
            if (fs::is_directory(status)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            if (fs::is_regular_file(status))
                fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
        }
        fs::remove_all(path_);
    }

    FreshDirectory(const FreshDirectory&) = delete;
    FreshDirectory& operator=(const FreshDirectory&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::filesystem::path previous_;
};

class HostDirectoryTest : public dostest::DosCallTest {
protected:
    void SetUp() override { dir_ = directory_.emplace().Path(); }
    void TearDown() override { directory_.reset(); }

    std::string dir_;

private:
    std::optional<FreshDirectory> directory_;
};

}  // namespace hosttest
