// The board's lock on the real host: one lock file in the directory of the
// month file's path as named, held once for all of the board's files and let
// go with the last hold, and nothing but a regular file of one name used as
// the lock file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos_errors.h"
#include "platform/update_lock.h"
#include "support/host_directory.h"

namespace platform {
namespace {

class UpdateLockPosixTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Whether another open file description of the lock file can take a
    // read lock on it (as another program would); it is let go at once.
    bool ReadLockFree(const std::string& lockFile) const {
        const int fd = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << lockFile;
        struct flock whole = {};
        whole.l_type = F_RDLCK;
        whole.l_whence = SEEK_SET;
        const bool free = fcntl(fd, F_OFD_SETLK, &whole) == 0;
        close(fd);
        return free;
    }

    hosttest::FreshDirectory directory_;
    const std::string dir_ = directory_.Path();
};

TEST_F(UpdateLockPosixTest, TheBoardIsHeldOnceForAllItsFilesUntilTheLastHoldEnds) {
    // July is a link into another directory: it is held by the board's lock.
    ASSERT_EQ(mkdir(Path("elsewhere").c_str(), 0755), 0);
    hosttest::WriteHostFile(Path("elsewhere/july"), "S0701a\r\n");
    ASSERT_EQ(symlink("elsewhere/july", Path("TODAY.JUL").c_str()), 0);
    const std::string lockFile = Path(UpdateLockFileName);

    UpdateLock january;
    UpdateLock july;
    ASSERT_EQ(LockForUpdate(Path("TODAY.JAN").c_str(), january), DosOk);
    ASSERT_EQ(LockForUpdate(Path("TODAY.JUL").c_str(), july), DosOk);
    EXPECT_EQ(january.file.path, lockFile);
    EXPECT_EQ(july.file.path, lockFile);
    EXPECT_FALSE(ReadLockFree(lockFile)) << "a write lock keeps out even a read lock";
    UnlockForUpdate(january);
    EXPECT_FALSE(ReadLockFree(lockFile)) << "July still holds the board";
    UnlockForUpdate(july);
    EXPECT_TRUE(ReadLockFree(lockFile));
    EXPECT_EQ(access(Path("elsewhere/" + std::string(UpdateLockFileName)).c_str(), F_OK), -1);

    // The other directory's lock is its own.
    UpdateLock inside;
    ASSERT_EQ(LockForUpdate(Path("elsewhere/TODAY.DEC").c_str(), inside), DosOk);
    EXPECT_EQ(inside.file.path, Path("elsewhere/") + UpdateLockFileName);
    EXPECT_TRUE(ReadLockFree(lockFile));
    UnlockForUpdate(inside);
}

TEST_F(UpdateLockPosixTest, OnlyARegularFileOfOneNameIsUsedAsTheLockFile) {
    const std::string lockFile = Path(UpdateLockFileName);
    hosttest::WriteHostFile(Path("plain"), "");
    struct Case {
        const char* what;
        int (*make)(const std::string& at, const std::string& plain);
        bool symbolicLink;
        FileKind kind;
        uint64_t links;
    };
    const Case cases[] = {
        {"a FIFO (never opened, so nothing blocks)",
         [](const std::string& at, const std::string&) { return mkfifo(at.c_str(), 0600); }, false, FileKind::Fifo, 1},
        {"a directory", [](const std::string& at, const std::string&) { return mkdir(at.c_str(), 0700); }, false,
         FileKind::Directory, 2},
        {"a second name of a file",
         [](const std::string& at, const std::string& plain) { return link(plain.c_str(), at.c_str()); }, false,
         FileKind::Regular, 2},
        {"a symbolic link to a file, even the caller's own",
         [](const std::string& at, const std::string& plain) { return symlink(plain.c_str(), at.c_str()); }, true,
         FileKind::Other, 1},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.make(lockFile, Path("plain")), 0) << c.what;
        UpdateLock lock;
        EXPECT_EQ(LockForUpdate(Path("TODAY.JUL").c_str(), lock), LockFileRefused) << c.what;
        EXPECT_EQ(lock.host, -1) << c.what;
        EXPECT_EQ(lock.file.path, lockFile) << c.what;
        EXPECT_FALSE(lock.file.owner.empty()) << c.what;
        EXPECT_EQ(lock.file.symbolicLink, c.symbolicLink) << c.what;
        EXPECT_EQ(lock.file.kind, c.kind) << c.what;
        EXPECT_EQ(lock.file.links, c.links) << c.what;
        ASSERT_EQ(c.kind == FileKind::Directory ? rmdir(lockFile.c_str()) : unlink(lockFile.c_str()), 0) << c.what;
    }
    EXPECT_EQ(hosttest::HostFileBytes(Path("plain")), "");
}

}  // namespace
}  // namespace platform
