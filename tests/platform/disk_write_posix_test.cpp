// The write loop of POSIX's host services: all the bytes, or a short count
// without an error where the disk is full, or the error of a failing write.
#include "platform/disk_write_posix.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos_errors.h"
#include "support/host_directory.h"

namespace platform {
namespace {

TEST(DiskWritePosixTest, AllTheBytesAShortCountOnAFullDiskOrTheWritesError) {
    hosttest::FreshDirectory directory;
    const std::string bytes(100000, 'x');
    size_t written = 1;

    const int file = open("file", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    EXPECT_EQ(WriteUntilDiskFull(file, bytes.data(), bytes.size(), written), DosOk);
    EXPECT_EQ(written, bytes.size());
    close(file);
    EXPECT_EQ(hosttest::HostFileBytes("file"), bytes);

    // A device that is always full, as a disk with no room left.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0) << "/dev/full";
    written = 1;
    EXPECT_EQ(WriteUntilDiskFull(full, bytes.data(), bytes.size(), written), DosOk);
    EXPECT_EQ(written, 0u);
    close(full);

    const int readOnly = open("file", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    written = 1;
    EXPECT_EQ(WriteUntilDiskFull(readOnly, bytes.data(), bytes.size(), written),
              DosErrorFromHost(EBADF, HostDirection::Writing));
    EXPECT_EQ(written, 0u);
    close(readOnly);
}

}  // namespace
}  // namespace platform
