// What the DOS file services are on POSIX alone: sharing bits that are not
// enforced, read-only files and host permissions, a full device. The
// contract of every disk is dos_services_contract_test.cpp, of both hosts
// dos_services_host_test.cpp.
#include "platform/dos_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/dos_errors.h"
#include "support/host_directory.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

using hosttest::HostFileBytes;
using hosttest::WriteHostFile;

using DosServicesTest = hosttest::HostDirectoryTest;

TEST_F(DosServicesTest, SharingBitsAreAcceptedAndNotEnforced) {
    // POSIX has no mandatory sharing: a deny-all or deny-write open leaves
    // every other open of the file free to read and write.
    WriteHostFile("FILE", "abcdef");
    const DosHandle alone = Open("FILE", 0x10);   // read, deny all
    const DosHandle writer = Open("FILE", 0x01);  // write, compatibility
    const DosHandle both = Open("FILE", 0x22);    // read and write, deny write

    EXPECT_EQ(Read(alone, 3), "abc");
    EXPECT_EQ(Write(writer, "XY"), 2);
    EXPECT_EQ(Seek(both, 6, SeekFromStart), 6);
    EXPECT_EQ(Write(both, "!"), 1);
    for (DosHandle h : {alone, writer, both}) EXPECT_EQ(CloseHandle(h), DosOk);
    EXPECT_EQ(HostFileBytes("FILE"), "XYcdef!");
}

TEST_F(DosServicesTest, ReadOnlyFilesAreNotOpenedForWritingNorCreatedOver) {
    // DOS refuses a file marked read-only whoever asks, so this holds for
    // root as well.
    WriteHostFile("LOCKED", "keep");
    fs::permissions("LOCKED", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    DosHandle handle = 0;

    EXPECT_EQ(OpenHandle("LOCKED", 1, handle), DosAccessDenied);
    EXPECT_EQ(OpenHandle("LOCKED", 2, handle), DosAccessDenied);
    EXPECT_EQ(OpenHandle("LOCKED", 0x42, handle), DosAccessDenied);
    EXPECT_EQ(CreateHandle("locked", handle), DosAccessDenied);
    EXPECT_EQ(handle, NoHandle);
    const DosHandle reader = Open("LOCKED", 0);
    EXPECT_EQ(Read(reader, 10), "keep");
    EXPECT_EQ(HostFileBytes("LOCKED"), "keep");
}

TEST_F(DosServicesTest, HostPermissionsBecomeAccessDenied) {
    if (geteuid() == 0) GTEST_SKIP() << "root is not stopped by file permissions";
    WriteHostFile("SECRET", "x");
    fs::permissions("SECRET", fs::perms::none);
    fs::create_directory("SHUT");
    fs::permissions("SHUT", fs::perms::owner_read | fs::perms::owner_exec);
    DosHandle handle = 0;

    EXPECT_EQ(OpenHandle("SECRET", 0, handle), DosAccessDenied);
    EXPECT_EQ(CreateHandle("SHUT\\NEW", handle), DosAccessDenied);
}

TEST_F(DosServicesTest, FullDiskIsAShortWrite) {
    DosHandle handle = 0;
    if (OpenHandle("/dev/full", 1, handle) != DosOk) GTEST_SKIP() << "no /dev/full on this host";
    uint16_t done = 0xFFFF;

    EXPECT_EQ(WriteHandle(handle, "abcdefgh", 8, done), DosOk);
    EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace platform
