// DOS calls as a test makes them: each helper expects the call to succeed,
// so that a test reads as the calls it makes; a call that should fail is made
// directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/dos_errors.h"
#include "platform/dos_services.h"

namespace dostest {

class DosCallTest : public ::testing::Test {
protected:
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
};

}  // namespace dostest
