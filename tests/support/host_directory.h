// For tests on the real host, either one: each test runs in a fresh
// directory of its own, made the current one, with a few helpers for host
// files and DOS calls. Every DOS handle is closed afterwards, since the
// handle table lives for the whole test program.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/dos_errors.h"
#include "platform/dos_services.h"

namespace hosttest {

inline void WriteHostFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string HostFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class HostDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        std::random_device random;
        fs::path dir;
        do {
            dir = fs::temp_directory_path() / ("tq-host-" + std::to_string(random()));
        } while (!fs::create_directory(dir));
        dir_ = dir.string();
        previous_ = fs::current_path();
        fs::current_path(dir_);
    }

    void TearDown() override {
        namespace fs = std::filesystem;
        for (platform::DosHandle h = platform::FirstFileHandle; h < platform::HandleTableSize; ++h)
            platform::CloseHandle(h);
        fs::current_path(previous_);
        // What a test made unreadable or read-only must be opened again to go.
        for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
            const fs::file_status status = entry.symlink_status();
            if (fs::is_directory(status)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            if (fs::is_regular_file(status))
                fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
        }
        fs::remove_all(dir_);
    }

    static platform::DosHandle Open(const char* name, uint8_t access) {
        platform::DosHandle handle = platform::NoHandle;
        EXPECT_EQ(platform::OpenHandle(name, access, handle), platform::DosOk) << name;
        return handle;
    }

    static std::string Read(platform::DosHandle handle, uint16_t count) {
        std::string bytes(count, '\0');
        uint16_t done = 0xFFFF;
        EXPECT_EQ(platform::ReadHandle(handle, bytes.data(), count, done), platform::DosOk);
        bytes.resize(done);
        return bytes;
    }

    static uint16_t Write(platform::DosHandle handle, const std::string& bytes) {
        uint16_t done = 0xFFFF;
        EXPECT_EQ(platform::WriteHandle(handle, bytes.data(), static_cast<uint16_t>(bytes.size()), done),
                  platform::DosOk);
        return done;
    }

    static int32_t Seek(platform::DosHandle handle, int32_t offset, uint8_t method) {
        int32_t position = -1;
        EXPECT_EQ(platform::MoveFilePointer(handle, offset, method, position), platform::DosOk);
        return position;
    }

    std::string dir_;
    std::filesystem::path previous_;
};

}  // namespace hosttest
